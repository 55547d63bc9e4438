// A day at the counter through the real main window: a sale typed on the keyboard only, a
// redemption by click, and an enrolment by Enter through the five enrolment boxes.

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app/window_test_support.h"
#include "counter/roles.h"

using keppora::app::MainWindow;
using keppora::testing::Commit;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
namespace role = keppora::role;

using keppora::testing::Gbk;

namespace {

// Returns the file's raw bytes, or the text "<missing>" when it cannot be opened, so a comparison
// against expected content fails visibly instead of matching an empty result.
QByteArray FileBytes(const QTemporaryDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sends a Return key click to the given widget, the main keyboard's Enter as a cashier presses it.
void PressEnter(QWidget* box) {
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

class CounterEndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test function and rewrites the member file, the history of 8880123 and an
    // empty ledger; dir_ lives as long as the test object, so files a test adds, such as a new
    // card's history, stay for the tests after it.
    void init() {
        keppora::testing::WriteMemberFile(
            dir_.path(), Gbk(QStringLiteral("[999999]\r\n密码=pw\r\n"
                                            "[8880123]\r\n姓名=张三\r\n手机=139\r\n积分=100\r\n")));
        // The history is written with no line break after its text, which is why the expected
        // history below continues "+50积分" straight after it.
        QFile history(dir_.filePath(QStringLiteral("8880123.txt")));
        QVERIFY(history.open(QIODevice::WriteOnly));
        history.write(Gbk(QStringLiteral("老顾客")));
        history.close();
        // The ledger is created empty so that the sale below can be compared against exactly one
        // ledger line.
        QFile ledger(dir_.filePath(QStringLiteral("账目明细.txt")));
        QVERIFY(ledger.open(QIODevice::WriteOnly));
        ledger.close();

        window_ = std::make_unique<MainWindow>(dir_.path().toStdString(),
                                               keppora::app::TheCounterOperations());
        // The clock stands still, so the entries' time stamps are the ones ClockLabel shows.
        window_->SetClock([] { return keppora::DateTime{2026, 12, 13, 9, 5, 3}; });
        // Pushes the fixed time into ClockLabel now, so the stamps read from it below match what
        // the entries write.
        window_->UpdateClock();
        // Signs in with pw, the password under [999999] in the member file; the window must then
        // be showing for the counter tests to type into it.
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        QVERIFY(window_->isVisible());
    }
    // Destroying the window after each test lets the next init build a fresh one over the
    // rewritten files.
    void cleanup() { window_.reset(); }

    // One MessageRecorder catches every message box the window shows, so calls() gives them in
    // order and the counts below show that no extra message appeared.
    void saleRedemptionAndEnrolment() {
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        auto* pointsToAdd = Find<QLineEdit>(*window_, role::kPointsToAddBox);
        auto* clock = Find<QLabel>(*window_, role::kClockLabel);

        // The sale, on the keyboard only.
        cardEntry->setFocus();
        // Puts the cursor at the end without selecting, so the typed 123 is appended; reaching
        // card 8880123 shows the box already holds the prefix 8880.
        cardEntry->end(false);
        QTest::keyClicks(cardEntry, "123");
        PressEnter(cardEntry);
        // Enter on a known card loads it and moves the focus to the points box, so the sale can go
        // on without the mouse.
        QVERIFY(pointsToAdd->hasFocus());
        QCOMPARE(Find<QLineEdit>(*window_, role::kNameBox)->text(), QStringLiteral("张三"));
        QCOMPARE(Find<QLabel>(*window_, role::kPointsBanner)->text(), QStringLiteral("100"));
        QCOMPARE(Find<QPlainTextEdit>(*window_, role::kHistoryBox)->toPlainText(),
                 QStringLiteral("老顾客"));
        QTest::keyClicks(pointsToAdd, "50");
        PressEnter(pointsToAdd);
        // The clock is frozen, so this text is the exact stamp the sale wrote to the ledger and
        // history.
        const QString saleStamp = clock->text();

        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        // 100 points before, plus the 50 typed, gives 150.
        QCOMPARE(Find<QLabel>(*window_, role::kPointsBanner)->text(), QStringLiteral("150"));
        // Assistive technology hears the balance and the time, not fixed words.
        QAccessibleInterface* banner =
            QAccessible::queryAccessibleInterface(Find(*window_, role::kPointsBanner));
        QVERIFY(banner != nullptr);
        QCOMPARE(banner->text(QAccessible::Name), QStringLiteral("150"));
        QCOMPARE(QAccessible::queryAccessibleInterface(clock)->text(QAccessible::Name), saleStamp);
        // After a sale the card box goes back to the prefix 8880 with the cursor after its four
        // characters, ready for the next card's digits.
        QCOMPARE(cardEntry->text(), QStringLiteral("8880"));
        QVERIFY(cardEntry->hasFocus());
        QCOMPARE(cardEntry->cursorPosition(), 4);
        QCOMPARE(pointsToAdd->text(), QString());
        // The ledger line is the points, two spaces, the stamp and CR LF, encoded in GBK.
        QCOMPARE(FileBytes(dir_, QStringLiteral("账目明细.txt")),
                 Gbk(QStringLiteral("50  ") + saleStamp + QStringLiteral("\r\n")));

        // The next card is typed straight after the prefix; then a redemption by click.
        QTest::keyClicks(cardEntry, "123");
        PressEnter(cardEntry);
        QTest::keyClicks(Find(*window_, role::kRequiredPointsBox), "30");
        // Commit enters the item text as one piece, the way an input method hands over Chinese
        // text.
        Commit(*Find(*window_, role::kItemBox), QStringLiteral("口红"));
        QTest::mouseClick(Find<QPushButton>(*window_, role::kRedeemButton), Qt::LeftButton);
        const QString redemptionStamp = clock->text();

        QCOMPARE(messages.calls().size(), 2u);
        QCOMPARE(QString::fromStdString(messages.calls()[1].title), QStringLiteral("恭喜"));
        // The card now holds 150 after the sale, and redeeming 30 leaves 120.
        QCOMPARE(Find<QLineEdit>(*window_, role::kCurrentPointsBox)->text(), QStringLiteral("120"));
        // The sale line follows the old text with no break and has two spaces before its stamp,
        // while the redemption line puts its stamp directly after the item name.
        QCOMPARE(
            FileBytes(dir_, QStringLiteral("8880123.txt")),
            Gbk(QStringLiteral("老顾客+50积分  ") + saleStamp +
                QStringLiteral("\r\n-30 物品：口红") + redemptionStamp + QStringLiteral("\r\n")));

        // An enrolment, by Enter through the five boxes.
        auto* newCard = Find<QLineEdit>(*window_, role::kNewCardBox);
        newCard->setFocus();
        QTest::keyClicks(newCard, "8880456");
        PressEnter(newCard);
        Commit(*Find(*window_, role::kNewNameBox), QStringLiteral("李四"));
        // Each Enter moves the focus to the next enrolment box, so the test types into whatever
        // widget holds the focus, and checks below that it ends at the remark.
        PressEnter(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "138");
        PressEnter(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), "20");
        PressEnter(QApplication::focusWidget());
        auto* remark = Find<QPlainTextEdit>(*window_, role::kNewRemarkBox);
        QCOMPARE(QApplication::focusWidget(), remark);
        Commit(*remark, QStringLiteral("新客"));
        // Enter in the remark box enrols instead of adding a line: the remark text is unchanged
        // afterwards and keeps the focus.
        PressEnter(remark);

        QCOMPARE(messages.calls().size(), 3u);
        QCOMPARE(QString::fromStdString(messages.calls()[2].text),
                 QStringLiteral("添加会员成功！"));
        QCOMPARE(remark->toPlainText(), QStringLiteral("新客"));
        QVERIFY(remark->hasFocus());
        // The new card is appended as a new section after the existing ones, and 8880123 keeps the
        // 120 points the redemption left.
        QCOMPARE(FileBytes(dir_, QStringLiteral("vip.ini")),
                 Gbk(QStringLiteral("[999999]\r\n密码=pw\r\n"
                                    "[8880123]\r\n姓名=张三\r\n手机=139\r\n积分=120\r\n"
                                    "[8880456]\r\n姓名=李四\r\n手机=138\r\n积分=20\r\n")));
        // The new history is the remark, then "+20积分" and one space with no stamp, then CR LF.
        QCOMPARE(FileBytes(dir_, QStringLiteral("8880456.txt")),
                 Gbk(QStringLiteral("新客+20积分 \r\n")));
    }

    // A mistaken sale is taken back with F8, after a Yes; the window shows the card as it was.
    void mistakenSale_isTakenBackWithF8() {
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        // setText replaces the whole text, so no prefix or cursor position matters here.
        cardEntry->setText(QStringLiteral("8880123"));
        PressEnter(cardEntry);
        auto* pointsToAdd = Find<QLineEdit>(*window_, role::kPointsToAddBox);
        QTest::keyClicks(pointsToAdd, "1000");
        PressEnter(pointsToAdd);
        // 100 + 1000 = 1100, the sale that F8 should take back.
        QCOMPARE(Find<QLabel>(*window_, role::kPointsBanner)->text(), QStringLiteral("1100"));

        // The confirmation question that F8 asks is answered Yes.
        messages.AnswerQuestionsWith(true);
        QTest::keyClick(cardEntry, Qt::Key_F8);

        // Three messages: the sale's success note, the undo question and the undo success note.
        QCOMPARE(messages.calls().size(), 3u);
        QCOMPARE(messages.calls()[1].text, "撤销 8880123 张三 刚才的 +1000 积分吗？");
        QCOMPARE(messages.calls()[2].text, "撤销成功！");
        QCOMPARE(Find<QLabel>(*window_, role::kPointsBanner)->text(), QStringLiteral("100"));
        // Card 8880123 is the last section of the rewritten member file, so its restored points
        // line ends the file.
        QVERIFY(FileBytes(dir_, QStringLiteral("vip.ini"))
                    .endsWith(Gbk(QStringLiteral("积分=100\r\n"))));

        // The same command stands in CardEntryBox's right-click menu.
        bool inMenu = false;
        // Scans every action of the window; |= keeps inMenu true once any action has both the
        // expected text and F8 as its shortcut.
        for (const QAction* action : window_->actions()) {
            inMenu |= action->text() == QStringLiteral("撤销上一笔…") &&
                      action->shortcut() == QKeySequence(Qt::Key_F8);
        }
        QVERIFY(inMenu);
    }

    // A remark of several lines reaches the history file with CR LF, and shows as it was typed.
    void severalLineRemark_roundTrips() {
        MessageRecorder messages;
        // The boxes are filled directly and no phone or points are given, so the history line has
        // nothing between "+" and "积分".
        Find<QLineEdit>(*window_, role::kNewCardBox)->setText(QStringLiteral("8880777"));
        Find<QLineEdit>(*window_, role::kNewNameBox)->setText(QStringLiteral("王五"));
        Find<QPlainTextEdit>(*window_, role::kNewRemarkBox)->setPlainText(QStringLiteral("一\n二"));
        QTest::mouseClick(Find<QPushButton>(*window_, role::kEnrolButton), Qt::LeftButton);
        // The typed LF between the two lines is stored as CR LF, and the record ends with CR LF as
        // well.
        QCOMPARE(FileBytes(dir_, QStringLiteral("8880777.txt")),
                 Gbk(QStringLiteral("一\r\n二+积分 \r\n")));

        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        cardEntry->setText(QStringLiteral("8880777"));
        // Looking the card up again shows the history with LF line breaks, including the one at
        // the end.
        QTest::mouseClick(Find<QPushButton>(*window_, role::kLookUpButton), Qt::LeftButton);
        QCOMPARE(Find<QPlainTextEdit>(*window_, role::kHistoryBox)->toPlainText(),
                 QStringLiteral("一\n二+积分 \n"));
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(CounterEndToEndTest)
#include "counter_end_to_end_test.moc"
