// The first start: a data folder whose member file holds no administrator password yet.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "app/setup_password_dialog.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "store/folder/folder_store.h"
#include "store/password_length.h"

using keppora::MakeStorePaths;
using keppora::app::MainWindow;
using keppora::app::SetupPasswordDialog;
using keppora::testing::Commit;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
using keppora::testing::StartUpAnswering;
namespace role = keppora::role;

namespace {

// Checks start-up in a data folder with no usable administrator password. The main window opens
// the set-password dialog; closing it leaves the folder untouched. Bad input is refused with an
// error box while the dialog stays open. A good password is written to vip.ini, and the next start
// asks for it. The refusal and masking tests build SetupPasswordDialog directly on a FolderStore,
// while the others go through MainWindow with StartUpAnswering, which answers whatever dialog
// start-up opens. Folder contents are compared byte for byte through Entries and Bytes.
const QByteArray kPasswordItem = "\xC3\xDC\xC2\xEB";  // 密码 in GBK

// Lists every entry, hidden ones included, sorted by name, so a before-and-after comparison
// catches any file start-up creates.
QStringList Entries(const QTemporaryDir& folder) {
    return QDir(folder.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Returns <missing> when the file cannot be opened, so an absent file differs from an empty one.
QByteArray Bytes(const QTemporaryDir& folder, const QString& name) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Fills both boxes through input-method commits and then clicks the set button.
void Type(QDialog& dialog, const QString& password, const QString& repeat) {
    Commit(*Find(dialog, role::kNewPasswordBox), password);
    Commit(*Find(dialog, role::kRepeatPasswordBox), repeat);
    QTest::mouseClick(Find(dialog, role::kSetPasswordButton), Qt::LeftButton);
}

}  // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

  private slots:
    // Three folders that lack a password: no vip.ini at all, a [999999] section without the item,
    // and the item with an empty value.
    void startUp_withoutAPassword_asksForOne_andClosingWritesNothing_data() {
        QTest::addColumn<QByteArray>("memberFile");  // empty: none
        QTest::newRow("no member file") << QByteArray();
        QTest::newRow("no password item") << QByteArray("[999999]\r\nx=1\r\n");
        QTest::newRow("empty password item") << "[999999]\r\n" + kPasswordItem + "=\r\n";
    }

    void startUp_withoutAPassword_asksForOne_andClosingWritesNothing() {
        QFETCH(QByteArray, memberFile);
        QTemporaryDir folder;
        // An empty row stands for no member file, so none is written.
        if (!memberFile.isEmpty()) {
            keppora::testing::WriteMemberFile(folder.path(), memberFile);
        }
        // The snapshot is taken before the window exists, so anything the window creates shows up
        // in the comparison below.
        const QStringList before = Entries(folder);
        keppora::testing::OperationLog log;
        MainWindow window(folder.path().toStdString(), RecordingOperations(log));
        QString title;
        QString shownFolder;

        const bool started = StartUpAnswering(window, [&](QDialog& dialog) {
            title = dialog.windowTitle();
            shownFolder = Find<QLabel>(dialog, role::kDataFolderLabel)->text();
            QCOMPARE(dialog.focusWidget(), Find(dialog, role::kNewPasswordBox));
            // Closing the dialog instead of setting a password must abort start-up.
            dialog.close();
        });

        QVERIFY(!started);
        QVERIFY(!window.isVisible());
        QCOMPARE(title, QStringLiteral("设置管理密码"));
        QCOMPARE(shownFolder, folder.path());
        // Nothing is added, and vip.ini keeps its exact bytes or stays missing.
        QCOMPARE(Entries(folder), before);
        QCOMPARE(Bytes(folder, QStringLiteral("vip.ini")),
                 memberFile.isEmpty() ? QByteArray("<missing>") : memberFile);
    }

    // Each row's message is the single error box expected for that pair of entries.
    void refusals_areTold_andTheDialogStays_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << ""
                               << "管理密码不能为空";
        QTest::newRow("repeat differs") << "abc"
                                        << "abd"
                                        << "两次输入的密码不一样";
        QTest::newRow("repeat missing") << "abc"
                                        << ""
                                        << "两次输入的密码不一样";
        // 😀 has no GBK code, and the password is stored in GBK, so the message names the
        // character.
        QTest::newRow("GBK lacks a character") << "密😀"
                                               << "密😀"
                                               << "无法保存这个字符：😀";
        // 87 bytes in UTF-8, of which the database's bcrypt would read 72.
        const QString tooLong = QString(24, QChar(u'店')) + QStringLiteral("正确的结尾");
        QTest::newRow("longer than 72 bytes")
            << tooLong << tooLong << QString::fromUtf8(keppora::kPasswordTooLongMessage);
    }

    void refusals_areTold_andTheDialogStays() {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QTemporaryDir folder;
        MessageRecorder messages;
        bool set = false;
        keppora::FolderStore store(folder.path().toStdString());
        // The callback only flips set, so the check below shows whether the dialog accepted the
        // password.
        SetupPasswordDialog dialog(store, [&] { set = true; });
        dialog.show();

        Type(dialog, password, repeat);

        QVERIFY(!set);
        QVERIFY(dialog.isVisible());
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text), message);
        QCOMPARE(messages.calls()[0].title, "错误");
        // The folder stays empty because a refused password writes nothing.
        QVERIFY(Entries(folder).isEmpty());
    }

    void boxes_showEveryCharacterAsStar() {
        // A path that does not exist is enough, since nothing is submitted to the store.
        keppora::FolderStore store("/nonexistent");
        SetupPasswordDialog dialog(store, [] {});
        for (const std::string_view box : {role::kNewPasswordBox, role::kRepeatPasswordBox}) {
            auto* edit = Find<QLineEdit>(dialog, box);
            // a b密 is four characters, the blank and the Chinese character included, so four stars
            // are expected.
            Commit(*edit, QStringLiteral("a b密"));
            QCOMPARE(edit->displayText(), QStringLiteral("****"));
        }
    }

    // Set once, then asked for at every start.
    void password_isSaved_theWindowShows_andTheNextStartAsksForIt() {
        QTemporaryDir folder;
        MessageRecorder messages;
        {
            keppora::testing::OperationLog log;
            MainWindow window(folder.path().toStdString(), RecordingOperations(log));
            const bool started = StartUpAnswering(window, [](QDialog& dialog) {
                Type(dialog, QStringLiteral("店长8888"), QStringLiteral("店长8888"));
            });
            QVERIFY(started);
            QVERIFY(window.isVisible());
        }
        // Setting the password raised no error box.
        QVERIFY(messages.calls().empty());
        // 店长 is B5EA B3A4 in GBK.
        QCOMPARE(Bytes(folder, QStringLiteral("vip.ini")), "[999999]\r\n" + kPasswordItem +
                                                               "=\xB5\xEA\xB3\xA4"
                                                               "8888\r\n");
        // The first start also leaves an empty 账目明细.txt behind; a missing file would read as
        // <missing>.
        QCOMPARE(Bytes(folder, QStringLiteral("账目明细.txt")), QByteArray());

        keppora::testing::OperationLog log;
        MainWindow next(folder.path().toStdString(), RecordingOperations(log));
        QString title;
        const bool signedIn = StartUpAnswering(next, [&](QDialog& dialog) {
            title = dialog.windowTitle();
            Commit(*Find(dialog, role::kPasswordBox), QStringLiteral("店长8888"));
            QTest::mouseClick(Find(dialog, role::kSignInButton), Qt::LeftButton);
        });
        // The second start shows the sign-in dialog instead, and the saved password passes it.
        QCOMPARE(title, QStringLiteral("请输入管理密码"));
        QVERIFY(signedIn);
    }
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
