// What the cashier types while the store takes 0.3 s to answer, typed at 5 ms a key as a scanner
// and a quick cashier do: it lands where it would have had the store answered at once, a
// message box that opens meanwhile is never answered by keys typed before it, and what cannot
// be taken is refused whole and said, never cut short. After each case the saved points are
// exactly those typed, or nothing, and the cashier is told which.

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "app/main_window.h"
#include "app/report_window.h"
#include "app/support/slow_store.h"
#include "app/support/typist.h"
#include "app/type_ahead.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "store/folder/folder_store.h"

using keppora::FolderStore;
using keppora::app::MainWindow;
using keppora::app::ReportWindow;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
using keppora::testing::SlowStore;
using keppora::testing::Typist;
namespace role = keppora::role;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswerTime = 300ms;
constexpr int kLongWait = 20000;  // ms: generous, the machine may be busy

QString Text(QWidget* box) {
    return qobject_cast<QLineEdit*>(box)->text();
}

}  // namespace

class TypeAheadTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        keppora::testing::WriteMemberFile(
            dir_->path(), keppora::testing::Gbk(QStringLiteral(
                              "[999999]\r\n密码=pw\r\n"
                              "[8880123]\r\n姓名=张三\r\n手机=139\r\n积分=100\r\n"
                              "[8880124]\r\n姓名=李四\r\n手机=138\r\n积分=200\r\n")));
        store_ =
            new SlowStore(std::make_unique<FolderStore>(dir_->path().toStdString()), kAnswerTime);
        window_ = std::make_unique<MainWindow>(std::unique_ptr<keppora::Store>(store_),
                                               keppora::app::TheCounterOperations());
        window_->SetClock([] { return keppora::DateTime{2026, 12, 13, 9, 5, 3}; });
        typist_ = std::make_unique<Typist>();
        // No answer comes before every key is typed, however slow the machine.
        store_->ready = [typist = typist_.get()] { return typist->allSent(); };
    }
    void cleanup() {
        window_.reset();  // its store asks the typist at its end
        typist_.reset();
    }

    void cardEnterPointsEnter_addsThePointsToThatCard() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        typist_->Type(QStringLiteral("123\n1500\n"));

        QTRY_COMPARE_WITH_TIMEOUT(messages.calls().size(), 1u, kLongWait);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QCOMPARE(PointsOf("8880123"), std::string("1600"));
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        QTRY_VERIFY(cardEntry->hasFocus());
        QCOMPARE(cardEntry->text(), QStringLiteral("8880"));
        QCOMPARE(Text(Find(*window_, role::kPointsToAddBox)), QString());
    }

    // The sale's Enter, then the next card and its points, typed before the sale's message
    // opens: they wait until it is closed, by an Enter typed after it opened, and then go to
    // the counter.
    void aMessageBoxInBetween_isNotAnsweredByKeysTypedBeforeIt() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        typist_->Type(QStringLiteral("123\n1500"));
        QTRY_COMPARE_WITH_TIMEOUT(Text(Find(*window_, role::kPointsToAddBox)),
                                  QStringLiteral("1500"), kLongWait);
        typist_->Type(QStringLiteral("\n124\n20\n"));
        int boxes = 0;
        const auto checkFirstBox = [&](QDialog& box) {
            ++boxes;
            QCOMPARE(qobject_cast<QMessageBox*>(&box)->text(), QStringLiteral("添加积分成功！"));
            QTRY_VERIFY_WITH_TIMEOUT(typist_->allSent(), kLongWait);
            QTest::qWait(200);  // time for keys that were wrongly handed on to arrive
            QVERIFY(box.isVisible());
            QCOMPARE(Text(Find(*window_, role::kCardBox)), QStringLiteral("8880123"));
            QCOMPARE(PointsOf("8880124"), std::string("200"));
            // The second sale's message comes once this one is closed.
            keppora::testing::WhenModalOpens([&](QDialog& second) {
                ++boxes;
                QCOMPARE(qobject_cast<QMessageBox*>(&second)->text(),
                         QStringLiteral("添加积分成功！"));
            });
            QTest::keyClick(&box, Qt::Key_Return);
            QVERIFY(!box.isVisible());
        };
        keppora::testing::WhenModalOpens(checkFirstBox);

        QTRY_COMPARE_WITH_TIMEOUT(boxes, 2, kLongWait);
        QTRY_COMPARE_WITH_TIMEOUT(PointsOf("8880124"), std::string("220"), kLongWait);
        QCOMPARE(PointsOf("8880123"), std::string("1600"));
        QTRY_COMPARE(Text(Find(*window_, role::kCardEntryBox)), QStringLiteral("8880"));
    }

    // Typed while the first look-up waits: complete sales up to the buffer's end are made; the
    // points whose keys did not all fit are not taken at all, nor is anything typed after them,
    // and the line says so.
    void keysPastTheBuffer_areRefusedFromTheBoxTheyCutShort() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        QString typedAhead = QStringLiteral("1500\n");  // the first card's points: 5 keys
        for (int sale = 0; sale < 6; ++sale) {
            typedAhead += QStringLiteral("124\n2222\n");  // 9 keys a sale
        }
        typedAhead += QStringLiteral("124\n3000\n125\n7\n");  // the 64th key is 3000's 3
        QCOMPARE(typedAhead.left(keppora::app::TypeAhead::kCapacity).right(6),
                 QStringLiteral("\n124\n3"));
        typist_->Type(QStringLiteral("123\n") + typedAhead);
        typist_->Then([&] { store_->delay = 0ms; });  // the sales after the first wait go quicker

        QTRY_COMPARE_WITH_TIMEOUT(messages.calls().size(), 7u, kLongWait);
        QTRY_VERIFY(Find<QLineEdit>(*window_, role::kPointsToAddBox)->hasFocus());
        QTest::qWait(100);
        QCOMPARE(messages.calls().size(), 7u);
        QCOMPARE(PointsOf("8880123"), std::string("1600"));
        QCOMPARE(PointsOf("8880124"), std::to_string(200 + 6 * 2222));
        QCOMPARE(Text(Find(*window_, role::kCardBox)), QStringLiteral("8880124"));
        QCOMPARE(Text(Find(*window_, role::kPointsToAddBox)), QString());
        QCOMPARE(Told(),
                 QStringLiteral("按得太快，没有收下，请重新输入：3000[回车]125[回车]7[回车]"));

        // Once the cashier has stopped for a moment, keys are taken again.
        QTest::qWait(static_cast<int>(keppora::app::TypeAhead::kQuietAfterRefusal.count()) + 200);
        typist_->Type(QStringLiteral("3000\n"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.calls().size(), 8u, kLongWait);
        QCOMPARE(PointsOf("8880124"), std::to_string(200 + 6 * 2222 + 3000));
    }

    // F8 (take back) and Ctrl+T (统计) pressed while the sale waits are not run later, when they
    // would act on another state than the one seen; neither is what is typed after them. The
    // sale typed before them is made.
    void commandsWhileWaiting_areNotRunAndAreSaid() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        messages.AnswerQuestionsWith(true);  // a take-back, were it asked, would be made
        typist_->Type(QStringLiteral("123\n1500\n"));
        typist_->Press(Qt::Key_F8);
        typist_->Press(Qt::Key_T, Qt::ControlModifier);
        typist_->Type(QStringLiteral("9"));

        QTRY_COMPARE_WITH_TIMEOUT(messages.calls().size(), 1u, kLongWait);
        QTRY_VERIFY_WITH_TIMEOUT(typist_->allSent(), kLongWait);
        QTest::qWait(200);  // time for a wrongly run command to show
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QCOMPARE(PointsOf("8880123"), std::string("1600"));
        QCOMPARE(Told(), QStringLiteral("上一步还没做完，没有收下，请重新输入：[F8][Ctrl+T]9"));
        QCOMPARE(Text(Find(*window_, role::kCardEntryBox)), QStringLiteral("8880"));
        QVERIFY(window_->findChild<ReportWindow*>() == nullptr);
    }

    // The second click of a double click comes while the first one's sale waits: the button is
    // disabled then, and the points are added once.
    void aDoubleClick_addsOnce() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        auto* addPoints = Find<QPushButton>(*window_, role::kAddPointsButton);
        typist_->Type(QStringLiteral("123\n1500"));
        typist_->Then([&] { store_->delay = 0ms; });
        QTRY_COMPARE_WITH_TIMEOUT(Text(Find(*window_, role::kPointsToAddBox)),
                                  QStringLiteral("1500"), kLongWait);
        store_->delay = kAnswerTime;

        bool disabledMeanwhile = false;
        typist_->Click(*addPoints);
        typist_->Then([&] { disabledMeanwhile = !addPoints->isEnabled(); });
        typist_->Click(*addPoints);
        QTRY_VERIFY_WITH_TIMEOUT(typist_->allSent() && addPoints->isEnabled(), kLongWait);
        QTest::qWait(100);

        QVERIFY(disabledMeanwhile);
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QCOMPARE(PointsOf("8880123"), std::string("1600"));
    }

    // The window's close box while the sale waits: the sale ends and is told, then the window
    // closes.
    void aCloseRequestWhileWaiting_isHonouredOnceTheSaleEnds() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        typist_->Type(QStringLiteral("123\n1500\n"));
        typist_->RequestClose(*window_);

        QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), kLongWait);
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QCOMPARE(PointsOf("8880123"), std::string("1600"));
    }

    // Typed into the sign-in while the password is checked: the dialog is gone when they could
    // be handed on, and the counter that opened after it never gets them.
    void keysForTheSignIn_neverReachTheCounterThatOpensAfter() {
        bool signedIn = false;
        const bool started = keppora::testing::StartUpAnswering(*window_, [&](QDialog& dialog) {
            keppora::testing::Commit(*Find(dialog, role::kPasswordBox), QStringLiteral("pw"));
            typist_->Click(*Find(dialog, role::kSignInButton));
            typist_->Type(QStringLiteral("123\n"));
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kLongWait);
            signedIn = true;
        });
        QVERIFY(started && signedIn);
        QTRY_COMPARE(Told(), QStringLiteral("窗口已经关了，没有收下，请重新输入：123[回车]"));
        QCOMPARE(Text(Find(*window_, role::kCardEntryBox)), QStringLiteral("8880"));
        QCOMPARE(Text(Find(*window_, role::kCardBox)), QString());
    }

  private:
    // What the status line tells of keys not taken: the whole of it in its tooltip, and as much
    // as fits in the line, in red.
    QString Told() const {
        auto* line = Find<QLabel>(*window_, role::kStatusLine);
        const QString told = line->toolTip();
        if (line->fontMetrics().horizontalAdvance(line->text()) > line->width() ||
            !told.startsWith(line->text().chopped(1)) ||
            line->palette().color(QPalette::WindowText) != QColor(255, 0, 0)) {
            return QStringLiteral("shown as \"%1\": %2").arg(line->text(), told);
        }
        return told;
    }

    std::string PointsOf(const std::string& card) const {
        const keppora::Result<keppora::CardRecord> found =
            FolderStore(dir_->path().toStdString()).LookUp(card);
        return found.ok() ? found->member.points : "(" + found.reason() + ")";
    }

    std::unique_ptr<QTemporaryDir> dir_;
    SlowStore* store_ = nullptr;  // owned by the window
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Typist> typist_;
};

QTEST_MAIN(TypeAheadTest)
#include "type_ahead_test.moc"
