// The windows while the store waits: here a member file whose lock the test holds, as another
// program would. The window repaints and its clock ticks, no click reaches it, a key typed
// meanwhile comes once the answer is there, the busy line appears after about 0.3 s in the
// window in front and goes when the answer comes, and the keyboard flow after the answer is as
// ever.

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "app/main_window.h"
#include "app/waiting_store.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "platform/file_lock.h"
#include "store/folder/folder_store.h"

using keppora::FileLock;
using keppora::FolderStore;
using keppora::app::MainWindow;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
namespace role = keppora::role;

namespace {

constexpr auto kSaving = "正在保存，请稍候…";

// Runs `check` once the event loop turns again, which is inside the store call about to be
// made, and lets the member file go when it ends, whatever it found.
void WhileWaiting(std::optional<FileLock>& held, std::function<void()> check) {
    QTimer::singleShot(0, [&held, check = std::move(check)] {
        struct LetGo {
            std::optional<FileLock>& held;
            ~LetGo() { held.reset(); }
        } letGo{held};
        check();
    });
}

}  // namespace

class WaitingWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        keppora::testing::WriteMemberFile(
            dir_.path(), keppora::testing::Gbk(
                             QStringLiteral("[999999]\r\n密码=pw\r\n"
                                            "[8880123]\r\n姓名=张三\r\n手机=139\r\n积分=100\r\n")));
        // A long patience: the member file is let go by the test, never given up on.
        FolderStore::Options options;
        options.lockPatience = std::chrono::seconds(60);
        store_ = new FolderStore(dir_.path().toStdString(), options);
        window_ = std::make_unique<MainWindow>(std::unique_ptr<keppora::Store>(store_),
                                               keppora::app::TheCounterOperations());
        window_->SetClock([this] {
            ++clockReads_;
            return keppora::DateTime{2026, 12, 13, 9, 5, 3};
        });
    }
    void cleanup() { window_.reset(); }

    void whileASaleWaits_theWindowLivesAndNoClickRuns() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        auto* pointsToAdd = Find<QLineEdit>(*window_, role::kPointsToAddBox);
        auto* statusLine = Find<QLabel>(*window_, role::kStatusLine);
        auto* clockTimer = window_->findChild<QTimer*>(keppora::gui::ToQString(role::kClockTimer));
        QVERIFY(statusLine != nullptr && clockTimer != nullptr);
        statusLine->setText(QStringLiteral("（原来的话）"));
        cardEntry->setText(QStringLiteral("8880123"));
        QTest::keyClick(cardEntry, Qt::Key_Return);
        QVERIFY(pointsToAdd->hasFocus());
        QTest::keyClicks(pointsToAdd, "50");

        std::optional<FileLock> held;
        HoldMemberFile(held);
        QElapsedTimer sinceEnter;
        WhileWaiting(held, [&] {
            if (sinceEnter.elapsed() < 250) {
                QCOMPARE(statusLine->text(), QStringLiteral("（原来的话）"));
            }
            // A click on a button runs nothing; a key waits for the sale to end.
            QTest::mouseClick(Find<QPushButton>(*window_, role::kLookUpButton), Qt::LeftButton);
            QTest::keyClicks(pointsToAdd, "9");
            QCOMPARE(pointsToAdd->text(), QStringLiteral("50"));

            const int clockReadsBefore = clockReads_;
            QSignalSpy ticks(clockTimer, &QTimer::timeout);
            QVERIFY(ticks.wait(3000));
            QVERIFY(clockReads_ > clockReadsBefore);

            QTRY_COMPARE(statusLine->text(), QString::fromUtf8(kSaving));
            QVERIFY2(sinceEnter.elapsed() >= 250,
                     qPrintable(QString::number(sinceEnter.elapsed())));
            QVERIFY(messages.calls().empty());
        });
        sinceEnter.start();
        QTest::keyClick(pointsToAdd, Qt::Key_Return);
        QVERIFY(!held.has_value());

        QCOMPARE(statusLine->text(), QStringLiteral("（原来的话）"));
        QCoreApplication::processEvents();
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QCOMPARE(Find<QLabel>(*window_, role::kPointsBanner)->text(), QStringLiteral("150"));
        QVERIFY(cardEntry->hasFocus());
        QCOMPARE(pointsToAdd->text(), QString());
        QTRY_COMPARE(cardEntry->text(), QStringLiteral("88809"));  // where the focus went
        QCOMPARE(messages.calls().size(), 1u);
    }

    // The first start's dialog, in front of the hidden window, says what it waits for.
    void theDialogInFront_showsTheBusyLine() {
        keppora::testing::WriteMemberFile(dir_.path(), QByteArray());
        std::optional<FileLock> held;
        HoldMemberFile(held);
        QString shownInDialog;
        QString shownInWindow;
        const bool started = keppora::testing::StartUpAnswering(*window_, [&](QDialog& dialog) {
            keppora::testing::Commit(*Find(dialog, role::kNewPasswordBox), QStringLiteral("pw"));
            keppora::testing::Commit(*Find(dialog, role::kRepeatPasswordBox), QStringLiteral("pw"));
            auto* dialogLine = Find<QLabel>(dialog, role::kStatusLine);
            QVERIFY(dialogLine != nullptr);
            WhileWaiting(held, [&] {
                QTRY_COMPARE(dialogLine->text(), QString::fromUtf8(kSaving));
                shownInDialog = dialogLine->text();
                shownInWindow = Find<QLabel>(*window_, role::kStatusLine)->text();
            });
            QTest::mouseClick(Find<QPushButton>(dialog, role::kSetPasswordButton), Qt::LeftButton);
            QCOMPARE(dialogLine->text(), QString());
        });
        QVERIFY(started);
        QCOMPARE(shownInDialog, QString::fromUtf8(kSaving));
        QCOMPARE(shownInWindow, QString());
    }

  private:
    // As another program writing the member file holds it.
    void HoldMemberFile(std::optional<FileLock>& held) {
        keppora::Result<FileLock> lock =
            keppora::LockFile(store_->paths().memberFileLockPath, std::chrono::seconds(0));
        QVERIFY2(lock.ok(), lock.reason().c_str());
        held.emplace(std::move(lock).value());
    }

    QTemporaryDir dir_;
    FolderStore* store_ = nullptr;  // owned by the window
    std::unique_ptr<MainWindow> window_;
    int clockReads_ = 0;
};

QTEST_MAIN(WaitingWindowTest)
#include "waiting_window_test.moc"
