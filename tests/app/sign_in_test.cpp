// The administrator sign-in: the password dialog on its own, and the start-up around it.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/main_window.h"
#include "app/password_dialog.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "platform/gui/qt_text.h"
#include "store/folder/folder_store.h"

using keppora::MakeStorePaths;
using keppora::app::MainWindow;
using keppora::app::PasswordDialog;
using keppora::testing::Commit;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
using keppora::testing::StartUpAnswering;
namespace role = keppora::role;

namespace {

// The administrator section with these items; C3DC C2EB is 密码 in GBK.
QByteArray AdminSection(const QByteArray& items) {
    // Puts the section header line before the items; the items bring their own CRLF line ends, as
    // every caller here does.
    return "[999999]\r\n" + items;
}
// A member file whose administrator section holds only the password item, with the value abc; the
// passing rows and both start-up tests type abc against it.
const QByteArray kPasswordAbc = AdminSection("\xC3\xDC\xC2\xEB=abc\r\n");

// Counts the times a widget is shown, and notes whether a modal dialog was still up then.
class ShowWatcher : public QObject {
  public:
    // Declared after the window in each test, so it is destroyed first; Qt drops an event filter
    // when the filter object is destroyed.
    explicit ShowWatcher(QWidget& widget) { widget.installEventFilter(this); }
    int shows = 0;
    // Overwritten at each show, so it tells of the last show only.
    bool dialogUpAtShow = false;

  protected:
    // Returns false, so the show still reaches the widget; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
            // While StartUpAnswering's callback runs, the active modal widget is the password
            // dialog, so true here means the window came up before the dialog went.
            dialogUpAtShow = QApplication::activeModalWidget() != nullptr;
        }
        return false;
    }
};

}  // namespace

// Tests PasswordDialog against a FolderStore on a temporary folder, and MainWindow::StartUp with
// the dialog answered through StartUpAnswering.
class SignInTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row runs in typedPassword with a fresh temporary folder.
    void typedPassword_data() {
        QTest::addColumn<QByteArray>("memberFile");  // empty: no member file
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signsIn");

        // The empty password never signs in: a folder without a password gets the first-start
        // dialog instead, and a password removed while the dialog is open keeps everyone out.
        QTest::newRow("no member file, nothing typed") << QByteArray() << "" << false;
        // Without a member file even a typed password fails: there is nothing to match it against.
        QTest::newRow("no member file, text typed") << QByteArray() << "abc" << false;
        // A section without the password item, or with it empty, signs nobody in, even with
        // nothing typed.
        QTest::newRow("no password item") << AdminSection("x=1\r\n") << "" << false;
        QTest::newRow("empty password item")
            << AdminSection("\xC3\xDC\xC2\xEB=\r\n") << "" << false;
        QTest::newRow("the password") << kPasswordAbc << "abc" << true;
        QTest::newRow("nothing typed") << kPasswordAbc << "" << false;
        // The case and blank rows show that the comparison neither folds letter case nor trims
        // blanks.
        QTest::newRow("other letter case") << kPasswordAbc << "ABC" << false;
        QTest::newRow("leading blank") << kPasswordAbc << " abc" << false;
        QTest::newRow("trailing blank") << kPasswordAbc << "abc " << false;
        // D6D0 CEC4 is 中文 in GBK: the typed text reaches the comparison intact.
        QTest::newRow("Chinese password")
            << AdminSection("\xC3\xDC\xC2\xEB=\xD6\xD0\xCE\xC4\r\n") << "中文" << true;
    }

    // Commit hands the whole text to the box as one input-method commit, so the Chinese row
    // arrives the same way as the ASCII ones.
    void typedPassword() {
        QFETCH(QByteArray, memberFile);
        QFETCH(QString, typed);
        QFETCH(bool, signsIn);
        QTemporaryDir folder;
        if (!memberFile.isEmpty()) {
            keppora::testing::WriteMemberFile(folder.path(), memberFile);
        }
        MessageRecorder messages;
        bool signedIn = false;
        keppora::FolderStore store(folder.path().toStdString());
        // The callback is the only sign-in signal the test sees; it sets signedIn.
        PasswordDialog dialog(store, [&] { signedIn = true; });
        dialog.show();
        auto* box = Find<QLineEdit>(dialog, role::kPasswordBox);
        Commit(*box, typed);

        QTest::mouseClick(Find<QPushButton>(dialog, role::kSignInButton), Qt::LeftButton);

        QCOMPARE(signedIn, signsIn);
        // On success the dialog accepts and hides; on failure it stays open with result Rejected,
        // the default of a dialog never accepted.
        QCOMPARE(dialog.isVisible(), !signsIn);
        QCOMPARE(dialog.result(), signsIn ? QDialog::Accepted : QDialog::Rejected);
        if (signsIn) {
            QVERIFY(messages.calls().empty());
        } else {
            // Exactly one warning per failed click, and the box keeps the typed text.
            QCOMPARE(messages.calls().size(), 1u);
            QCOMPARE(messages.calls()[0].text, "密码错误");
            QCOMPARE(messages.calls()[0].kind, keppora::MessageKind::Warning);
            QCOMPARE(messages.calls()[0].title, "提示");
            QCOMPARE(box->text(), typed);
        }
    }

    // An unreadable member file is no missing one: the empty password must not sign in.
    void unreadableMemberFile_isTold_andNobodySignsIn_data() {
        QTest::addColumn<QByteArray>("memberFile");  // empty: a folder named vip.ini
        QTest::newRow("folder of that name") << QByteArray();
        // The length is given because the bytes hold zero bytes, where the const char* constructor
        // alone would stop after the fourth byte.
        QTest::newRow("saved as UTF-16") << QByteArray(
            "\xFF\xFE[\x00"
            "9\x00]\x00",
            8);
        QTest::newRow("saved as UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[999999]\r\n");
    }

    // Each row must raise a read error, not be taken as a file without a password.
    void unreadableMemberFile_isTold_andNobodySignsIn() {
        QFETCH(QByteArray, memberFile);
        QTemporaryDir folder;
        if (memberFile.isEmpty()) {
            // mkdir returns false when it fails; without the check the row would prove nothing.
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("vip.ini")));
        } else {
            keppora::testing::WriteMemberFile(folder.path(), memberFile);
        }
        MessageRecorder messages;
        bool signedIn = false;
        keppora::FolderStore store(folder.path().toStdString());
        PasswordDialog dialog(store, [&] { signedIn = true; });
        dialog.show();

        // Nothing is typed, so only an unreadable file taken as one with no password could let
        // this click sign in.
        QTest::mouseClick(Find<QPushButton>(dialog, role::kSignInButton), Qt::LeftButton);

        QVERIFY(!signedIn);
        QVERIFY(dialog.isVisible());
        QCOMPARE(messages.calls().size(), 1u);
        // rfind from position 0 is a prefix test: the text starts with the fixed words and the
        // reason after them may vary. The text is handed to QVERIFY2 so it is printed on failure.
        QVERIFY2(messages.calls()[0].text.rfind("无法读取会员文件：", 0) == 0,
                 messages.calls()[0].text.c_str());
        QCOMPARE(messages.calls()[0].title, "错误");
    }

    // The dialog is never shown and nothing is clicked, so the store on a missing folder is never
    // read.
    void passwordBox_showsEveryCharacterAsStar() {
        keppora::FolderStore store("/nonexistent");
        PasswordDialog dialog(store, [] {});
        auto* box = Find<QLineEdit>(dialog, role::kPasswordBox);
        Commit(*box, QStringLiteral("a b密"));
        // Four characters, the blank and the Chinese one included, give four stars, while text()
        // keeps the real value.
        QCOMPARE(box->displayText(), QStringLiteral("****"));
        QCOMPARE(box->text(), QStringLiteral("a b密"));
    }

    // Checks that no answer is kept between clicks: two clicks with no file give two warnings, and
    // once the file is written the third click signs in with no further message.
    void memberFileChangedBetweenClicks_countsAtNextClick() {
        QTemporaryDir folder;
        MessageRecorder messages;
        bool signedIn = false;
        keppora::FolderStore store(folder.path().toStdString());
        PasswordDialog dialog(store, [&] { signedIn = true; });
        dialog.show();
        // Find without a type gives a QWidget, which is all Commit needs.
        Commit(*Find(dialog, role::kPasswordBox), QStringLiteral("abc"));
        auto* signIn = Find<QPushButton>(dialog, role::kSignInButton);

        QTest::mouseClick(signIn, Qt::LeftButton);
        QTest::mouseClick(signIn, Qt::LeftButton);
        QCOMPARE(messages.calls().size(), 2u);
        QVERIFY(!signedIn);

        keppora::testing::WriteMemberFile(folder.path(), kPasswordAbc);
        QTest::mouseClick(signIn, Qt::LeftButton);
        QVERIFY(signedIn);
        QCOMPARE(messages.calls().size(), 2u);
    }

    void enterKey_signsNobodyIn_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::newRow("Return in the box")
            << keppora::gui::ToQString(role::kPasswordBox) << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in the box")
            << keppora::gui::ToQString(role::kPasswordBox) << int(Qt::Key_Enter);
        QTest::newRow("Return on the button")
            << keppora::gui::ToQString(role::kSignInButton) << int(Qt::Key_Return);
    }

    // The right password is in place, so the only thing that can keep signedIn false is that Enter
    // on the box or on the focused button does not trigger sign-in.
    void enterKey_signsNobodyIn() {
        QFETCH(QString, target);
        QFETCH(int, key);
        // The right password is typed: a click would sign in, so any press would show.
        QTemporaryDir folder;
        keppora::testing::WriteMemberFile(folder.path(), kPasswordAbc);
        MessageRecorder messages;
        bool signedIn = false;
        keppora::FolderStore store(folder.path().toStdString());
        PasswordDialog dialog(store, [&] { signedIn = true; });
        dialog.show();
        Commit(*Find(dialog, role::kPasswordBox), QStringLiteral("abc"));
        // The role names are the controls' object names, looked up by findChild.
        QWidget* control = dialog.findChild<QWidget*>(target);
        control->setFocus();

        QTest::keyClick(control, Qt::Key(key));

        QVERIFY(!signedIn);
        QVERIFY(dialog.isVisible());
        QVERIFY(messages.calls().empty());
    }

    void startUp_dialogClosedOtherwise_endsWithoutShowingAnything_data() {
        QTest::addColumn<std::function<void(QDialog&)>>("closeDialog");
        // The close box, Alt+F4 and the window manager all ask the dialog to close.
        QTest::newRow("close request")
            << std::function<void(QDialog&)>([](QDialog& dialog) { dialog.close(); });
        // QDialog rejects on Escape, so the key goes to the box and the dialog closes from there.
        QTest::newRow("Escape") << std::function<void(QDialog&)>([](QDialog& dialog) {
            QTest::keyClick(Find(dialog, role::kPasswordBox), Qt::Key_Escape);
        });
    }

    // Start-up ends with false when the dialog is closed without signing in, shows no window and
    // leaves the folder as it was.
    void startUp_dialogClosedOtherwise_endsWithoutShowingAnything() {
        QFETCH(std::function<void(QDialog&)>, closeDialog);
        QTemporaryDir folder;
        keppora::testing::WriteMemberFile(folder.path(), kPasswordAbc);
        keppora::testing::OperationLog log;
        MainWindow window(folder.path().toStdString(), RecordingOperations(log));
        ShowWatcher watcher(window);
        bool dialogWasModal = false;
        bool dialogClosed = false;

        // The callback runs from the dialog's own event loop, while StartUp waits on it.
        const bool signedIn = StartUpAnswering(window, [&](QDialog& dialog) {
            dialogWasModal = dialog.isModal();
            closeDialog(dialog);
            // Measured inside the callback because ModalWatch rejects a dialog that is still
            // visible afterwards, which would hide a close that did not work.
            dialogClosed = !dialog.isVisible();
        });

        QVERIFY(dialogWasModal);
        QVERIFY(dialogClosed);
        QVERIFY(!signedIn);
        QCOMPARE(watcher.shows, 0);
        // With hidden entries included, the folder holds vip.ini alone: start-up wrote nothing
        // next to it.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("vip.ini")});
    }

    // The program makes the window's controls only once the password is right, so the dialog
    // shows sooner; the window is then the same.
    void startUp_rightPassword_showsWindowThenRemovesDialog_data() {
        QTest::addColumn<bool>("controlsAtSignIn");
        QTest::newRow("controls at once") << false;
        QTest::newRow("controls at sign-in") << true;
    }

    void startUp_rightPassword_showsWindowThenRemovesDialog() {
        QFETCH(bool, controlsAtSignIn);
        QTemporaryDir folder;
        keppora::testing::WriteMemberFile(folder.path(), kPasswordAbc);
        keppora::testing::OperationLog log;
        // Takes the store by unique_ptr, so the window owns it; the last argument picks when the
        // controls are built.
        MainWindow window(
            std::make_unique<keppora::FolderStore>(folder.path().toStdString()),
            RecordingOperations(log), nullptr,
            controlsAtSignIn ? MainWindow::Controls::AtSignIn : MainWindow::Controls::AtOnce);
        QVERIFY(!window.isVisible());
        const auto lookUpButton = [&] {
            return window.findChild<QWidget*>(keppora::gui::ToQString(role::kLookUpButton));
        };
        // With AtSignIn the look-up button does not exist yet; with AtOnce it already does.
        QCOMPARE(lookUpButton() == nullptr, controlsAtSignIn);
        ShowWatcher watcher(window);

        const bool signedIn = StartUpAnswering(window, [](QDialog& dialog) {
            Commit(*Find(dialog, role::kPasswordBox), QStringLiteral("abc"));
            QTest::mouseClick(Find(dialog, role::kSignInButton), Qt::LeftButton);
        });

        QVERIFY(signedIn);
        QVERIFY(window.isVisible());
        // Shown exactly once, while the dialog was still modal, and no modal widget is left
        // afterwards.
        QCOMPARE(watcher.shows, 1);
        QVERIFY(watcher.dialogUpAtShow);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The dialog is destroyed, not only hidden: no PasswordDialog remains among the top-level
        // widgets.
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            QVERIFY(qobject_cast<PasswordDialog*>(topLevel) == nullptr);
        }

        // The operations get the member file's path formed at start-up.
        QTest::mouseClick(Find(window, role::kLookUpButton), Qt::LeftButton);
        // storePlace comes from Describe on the counter's store, logged by RecordingOperations
        // when the button runs the operation.
        QCOMPARE(log.storePlace, folder.path().toStdString());

        // Closing the window ends the program's event loop.
        bool stillRunning = false;
        // On expiry it exits with 1, so the comparison with 0 below fails too, and stillRunning
        // says why.
        QTimer::singleShot(10000, qApp, [&] {  // only a safety net, should the loop not end
            stillRunning = true;
            QApplication::exit(1);
        });
        // Queued, so the close happens inside the loop that exec starts; a close before exec would
        // leave that loop nothing to end it.
        QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
        // exec returns 0 when it ends because the last window was closed.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!stillRunning);
    }
};

// Creates the QApplication that the widgets and QApplication::exec need, then runs every private
// slot in turn.
QTEST_MAIN(SignInTest)
#include "sign_in_test.moc"
