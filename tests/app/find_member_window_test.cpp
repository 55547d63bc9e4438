// Finding a member without the card through the real main window and counter operations:
// Ctrl+F or the right-click menu, the dialog, and the look-up that follows.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/main_window.h"
#include "app/window_test_support.h"
#include "counter/roles.h"

using keppora::app::MainWindow;
using keppora::testing::Commit;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
using keppora::testing::WhenModalOpens;
namespace role = keppora::role;

namespace {

// Drives the signed-in main window with the real counter operations through the find-member path.
// Ctrl+F on the card entry box, or the entry in its right-click menu, opens a modal search dialog,
// and the card picked there is looked up in the window. Each test registers its dialog actions
// with WhenModalOpens before pressing the key, because the dialog runs modally inside that key
// press. Results are read back by role: card entry text, name, points banner, focus, and any error
// box caught by MessageRecorder. Before every test the member file is written in GBK from
// kMembers; its [999999] section holds the sign-in password.
std::string Gbk(const QString& text) {
    return keppora::testing::Gbk(text).toStdString();
}

// 李四's phone ends in 4321; 88801234 is one digit longer than CardEntryBox holds.
const QString kMembers = QStringLiteral(
    "[999999]\r\n密码=pw\r\n"
    "[8880123]\r\n姓名=张三\r\n手机=13912345678\r\n积分=100\r\n"
    "[8880456]\r\n姓名=李四\r\n手机=13800004321\r\n积分=20\r\n"
    "[88801234]\r\n姓名=王五\r\n");

}  // namespace

// One temporary folder serves every test in the object, while init rewrites its member file and
// builds a new window for each test.
class FindMemberWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Signs in with pw, the password under [999999] in kMembers, and waits until the window is
    // active so key clicks reach it.
    void init() {
        keppora::testing::WriteMemberFile(dir_.path(), QByteArray::fromStdString(Gbk(kMembers)));
        window_ = std::make_unique<MainWindow>(dir_.path().toStdString(),
                                               keppora::app::TheCounterOperations());
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // Destroys the window after each test so each one begins with a fresh window.
    void cleanup() { window_.reset(); }

    // What the cashier does for a member without the card: Ctrl+F, the phone's last four
    // digits, Enter; the member is looked up, ready for the points.
    void ctrlF_phoneTail_enter_looksTheMemberUp() {
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        // The card entry box's tooltip names the same shortcut that the key click below uses.
        QVERIFY(cardEntry->toolTip().contains(QStringLiteral("Ctrl+F")));
        // Registered before the key click because the dialog opens modally inside that click, so
        // the checks have to run from within it.
        WhenModalOpens([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("查找会员"));
            auto* box = Find(dialog, role::kMemberSearchBox);
            // 4321 matches only 李四's phone tail, so the list narrows to one member.
            QTest::keyClicks(box, "4321");
            QTest::keyClick(box, Qt::Key_Return);
            QTRY_VERIFY(!dialog.isVisible());  // once the list shows what was typed
        });
        QTest::keyClick(cardEntry, Qt::Key_F, Qt::ControlModifier);

        // The full card 8880456 replaces the 8880 already in the box, and the lookup fills the
        // name and the points.
        QCOMPARE(cardEntry->text(), QStringLiteral("8880456"));
        QCOMPARE(Find<QLineEdit>(*window_, role::kNameBox)->text(), QStringLiteral("李四"));
        QCOMPARE(Find<QLabel>(*window_, role::kPointsBanner)->text(), QStringLiteral("20"));
        // Focus lands on the points-to-add box, and a successful match shows no message box.
        QCOMPARE(window_->focusWidget(), Find(*window_, role::kPointsToAddBox));
        QVERIFY(messages.calls().empty());
    }

    void rightClickMenu_findsAMemberToo() {
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        bool chosenFromMenu = false;
        // Queued, this runs only once the context menu's own event loop spins, since sendEvent
        // below does not return while the menu is open.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu != nullptr);
                QAction* find = nullptr;
                // Keeps the last action whose text matches; the QVERIFY below fails the test if
                // none does.
                for (QAction* action : menu->actions()) {
                    if (action->text() == QStringLiteral("查找会员…")) {
                        find = action;
                    }
                }
                QVERIFY(find != nullptr);
                // The menu entry carries the same Ctrl+F shortcut as the key path.
                QCOMPARE(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
                WhenModalOpens([&](QDialog& dialog) {
                    chosenFromMenu = true;
                    // 张 matches only 张三, whose card 8880123 is checked after the menu closes.
                    Commit(*Find(dialog, role::kMemberSearchBox), QStringLiteral("张"));
                    QTest::keyClick(Find(dialog, role::kMemberSearchBox), Qt::Key_Return);
                    QTRY_VERIFY(!dialog.isVisible());
                });
                // Making the action active and pressing Return triggers it the way a user would,
                // so the dialog opens from within the menu.
                menu->setActiveAction(find);
                QTest::keyClick(menu, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        const QPoint where = cardEntry->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, where,
                                     cardEntry->mapToGlobal(where));
        QApplication::sendEvent(cardEntry, &rightClick);
        // True only if the dialog opened through the menu before sendEvent returned.
        QVERIFY(chosenFromMenu);

        QCOMPARE(Find<QLineEdit>(*window_, role::kNameBox)->text(), QStringLiteral("张三"));
        QCOMPARE(cardEntry->text(), QStringLiteral("8880123"));
    }

    // 5678 would match 张三's phone, but Escape cancels the dialog: the card stays at its 8880
    // default, no name is looked up, and focus returns to the card entry box.
    void escape_changesNothing() {
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        WhenModalOpens([](QDialog& dialog) {
            QTest::keyClicks(Find(dialog, role::kMemberSearchBox), "5678");
            QTest::keyClick(Find(dialog, role::kMemberSearchBox), Qt::Key_Escape);
        });
        QTest::keyClick(cardEntry, Qt::Key_F, Qt::ControlModifier);

        QCOMPARE(cardEntry->text(), QStringLiteral("8880"));
        QCOMPARE(Find<QLineEdit>(*window_, role::kNameBox)->text(), QString());
        QCOMPARE(window_->focusWidget(), cardEntry);
    }

    // CardEntryBox holds seven characters: a longer card would be cut short into another card.
    void cardLongerThanTheBox_isRefused_andNothingLookedUp() {
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        // 王五's card 88801234 has eight characters, one more than the box's seven.
        WhenModalOpens([](QDialog& dialog) {
            Commit(*Find(dialog, role::kMemberSearchBox), QStringLiteral("王五"));
            QTest::keyClick(Find(dialog, role::kMemberSearchBox), Qt::Key_Return);
            QTRY_VERIFY(!dialog.isVisible());
        });
        QTest::keyClick(cardEntry, Qt::Key_F, Qt::ControlModifier);

        // Exactly one error box names the card that did not fit. The box keeps 8880 rather than
        // the cut-short 8880123, which is 张三's card.
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(messages.calls()[0].text, "卡号太长，输入卡号框放不下：88801234");
        QCOMPARE(messages.calls()[0].title, "错误");
        QCOMPARE(cardEntry->text(), QStringLiteral("8880"));
        QCOMPARE(Find<QLineEdit>(*window_, role::kNameBox)->text(), QString());
    }

    // Swaps vip.ini for a directory of that name, which exists but cannot be read as a file, so
    // Ctrl+F reports the failure instead of opening the dialog.
    void unreadableMemberFile_isTold_andNoDialogOpens() {
        MessageRecorder messages;
        QVERIFY(QFile::remove(dir_.filePath(QStringLiteral("vip.ini"))));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("vip.ini")));  // there, but unreadable

        QTest::keyClick(Find(*window_, role::kCardEntryBox), Qt::Key_F, Qt::ControlModifier);

        QCOMPARE(messages.calls().size(), 1u);
        QVERIFY(QString::fromStdString(messages.calls()[0].text)
                    .startsWith(QStringLiteral("无法读取会员文件：")));
        // The message has to carry a reason after the prefix (compared as std::string byte
        // lengths), so a bare prefix fails.
        QVERIFY(messages.calls()[0].text.size() > std::string("无法读取会员文件：").size());
        QCOMPARE(messages.calls()[0].title, "错误");
        // No modal dialog is left open once the key click returns.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(FindMemberWindowTest)
#include "find_member_window_test.moc"
