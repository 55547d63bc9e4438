// The program's command line, run as a person runs it: the built program in a process of its
// own, with its own home folder.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <string>

#include "app/window_test_support.h"

using keppora::testing::Gbk;

namespace {

// The defaults are what Keppora returns for a killed process. An exit code of -1 then fails every
// exit-code comparison.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// A file that cannot be opened reads as "<missing>". A comparison then fails with readable text
// instead of matching empty content.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed check here returns only from this helper. The test is marked failed, but its caller
// goes on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A shop's data folder: a password (so a start that asked for it would never end), two
// members and three ledger lines of today, one of them unreadable.
void MakeShop(const QString& folder) {
    // The [999999] section holds the password. 姓名==1+1 gives member 8880002 the name "=1+1", and
    // 12.5 is a total that is not whole. The report test expects 2 members and a total of 300, so
    // neither the password section nor 12.5 is counted.
    Write(folder + QStringLiteral("/vip.ini"),
          Gbk(QStringLiteral("[999999]\r\n密码=1234\r\n"
                             "[8880001]\r\n姓名=张三\r\n手机=13800000001\r\n积分=300\r\n"
                             "[8880002]\r\n姓名==1+1\r\n积分=12.5\r\n")));
    // Dated today in the ledger's own unpadded form, so both readable lines count in today's
    // figure: 50 + -20 = 30.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"));
    Write(folder + QStringLiteral("/账目明细.txt"),
          Gbk(QStringLiteral("50  当前时间：") + today + QStringLiteral("9时5分0秒\r\n") +
              QStringLiteral("-20  当前时间：") + today + QStringLiteral("9时6分0秒\r\n") +
              QStringLiteral("unreadable\r\n")));
}

// The exact bytes expected for the members export: a byte-order mark, CRLF line ends, a leading
// apostrophe before the name =1+1, and an empty field for the missing phone.
const QByteArray kMembersCsv =
    "\xEF\xBB\xBF\xE5\x8D\xA1\xE5\x8F\xB7,\xE5\xA7\x93\xE5\x90\x8D,\xE6\x89\x8B\xE6\x9C\xBA,"
    "\xE7\xA7\xAF\xE5\x88\x86\r\n"                          // 卡号,姓名,手机,积分
    "8880001,\xE5\xBC\xA0\xE4\xB8\x89,13800000001,300\r\n"  // 张三
    "8880002,'=1+1,,12.5\r\n";

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

  private:
    // One temporary home serves every test in this object. A test that writes a setting file
    // removes it so later tests start on the default folder. Many tests also check that the
    // default data folder was never made in it.
    QTemporaryDir home_;

    // XDG_DATA_HOME points at home/data, so the program's default data folder is expected at
    // data/Keppora inside the temporary home.
    QString UserFolder() const { return home_.filePath(QStringLiteral("data/Keppora")); }

    enum class Display { Offscreen, None };

    // With Display::None any window the program tried to open would end it at once.
    Run Keppora(const QStringList& arguments,
                const QString& program = QStringLiteral(KEPPORA_BINARY),
                Display display = Display::Offscreen) {
        // Each run is a fresh process with the test's environment, so nothing the program does
        // reaches the real user's folders.
        QProcess process;
        process.setProcessEnvironment(Environment(display));
        process.start(program, arguments);
        // Twenty seconds is the limit. A program still running by then is taken to have opened a
        // window and is killed.
        if (!process.waitForFinished(20000)) {
            process.kill();  // it started a window instead of answering
            process.waitForFinished();
            // The default Run, with exit code -1, makes the caller's checks fail.
            return {};
        }
        // Output is read as UTF-8, which is how the Chinese texts are compared.
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The program's own home, data and setting folders.
    QProcessEnvironment Environment(Display display) const {
        // Starts from the real environment so that paths and libraries still resolve, then moves
        // the home, data and setting folders into the temporary home.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home_.filePath(QStringLiteral(".config")));
        if (display == Display::Offscreen) {
            // Offscreen lets the program open a window with no screen at all.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            // Without DISPLAY or WAYLAND_DISPLAY the xcb platform finds no server to connect to.
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        return environment;
    }

  private slots:
    // --help prints the folder it would use and how to choose another, and must not create that
    // folder.
    void help_namesTheDataFolderAndHowToChooseAnother() {
        const Run run = Keppora({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(UserFolder()), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("--data-dir")));
        QVERIFY2(!QDir(UserFolder()).exists(), "nothing is made for --help");

        QTemporaryDir given;
        // The folder given before -h is the one reported, so options are read before help is
        // printed.
        const Run withFolder =
            Keppora({QStringLiteral("--data-dir"), given.path(), QStringLiteral("-h")});
        QCOMPARE(withFolder.exitCode, 0);
        QVERIFY2(withFolder.out.contains(given.path()), qPrintable(withFolder.out));
    }

    // A shop that copied its old folder, program and member file together keeps using it.
    void help_namesTheProgramsFolder_whenItHoldsAMemberFile() {
        QTemporaryDir shop;
        const QString program = shop.filePath(QStringLiteral("keppora"));
        // The program is copied into a folder of its own, so it can find itself there.
        QVERIFY(QFile::copy(QStringLiteral(KEPPORA_BINARY), program));
        QFile members(shop.filePath(QStringLiteral("vip.ini")));
        QVERIFY(members.open(QIODevice::WriteOnly));
        // An empty vip.ini is enough: only its presence beside the program counts.
        members.close();
        const Run run = Keppora({QStringLiteral("--help")}, program);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("这次使用：") + shop.path()), qPrintable(run.out));
    }

    // The database module is opened only when a database is chosen: a program without it still
    // works on a folder, and refuses a database with the reason; with it beside the program, the
    // database is tried.
    void databaseModule_isNeededOnlyForADatabase() {
        // A fresh copy of the program, with no database module beside it.
        QTemporaryDir installed;
        const QString program = installed.filePath(QStringLiteral("keppora"));
        QVERIFY(QFile::copy(QStringLiteral(KEPPORA_BINARY), program));
        QTemporaryDir shop;
        MakeShop(shop.path());
        // The connection string names a server that cannot exist here, so every database attempt
        // fails to connect and no real database is needed.
        const QStringList check{QStringLiteral("--database=host=/nonexistent-keppora dbname=shop"),
                                QStringLiteral("--check")};

        // Working on a folder needs no module.
        const Run onFolder = Keppora(
            {QStringLiteral("--data-dir"), shop.path(), QStringLiteral("--report")}, program);
        QCOMPARE(onFolder.exitCode, 0);
        QVERIFY2(onFolder.out.contains(QStringLiteral("会员人数：2")), qPrintable(onFolder.out));
        // Asking for a database without the module fails with exit 1 and gives the reason.
        const Run withoutModule = Keppora(check, program);
        QCOMPARE(withoutModule.exitCode, 1);
        QVERIFY2(withoutModule.err.contains(QStringLiteral("找不到或无法载入数据库模块")),
                 qPrintable(withoutModule.err));

        // The module is copied beside the program under its own file name, which lets the program
        // get as far as trying to connect.
        QVERIFY(
            QFile::copy(QStringLiteral(KEPPORA_MODULE),
                        installed.filePath(QFileInfo(QStringLiteral(KEPPORA_MODULE)).fileName())));
        const Run withModule = Keppora(check, program);
        QCOMPARE(withModule.exitCode, 1);
        QVERIFY2(withModule.err.contains(QStringLiteral("无法连接数据库：")),
                 qPrintable(withModule.err));
        // The owner's upgrade goes the same way.
        const Run upgrade = Keppora({check.first(), QStringLiteral("--upgrade")}, program);
        QCOMPARE(upgrade.exitCode, 1);
        QVERIFY2(upgrade.err.contains(QStringLiteral("无法连接数据库：")), qPrintable(upgrade.err));
    }

    void version_isTheProjectVersion() {
        const Run run = Keppora({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        // The whole of stdout must be exactly this one line.
        QCOMPARE(run.out, QStringLiteral("Keppora " KEPPORA_VERSION "\n"));
    }

    // Each row pairs an argument list with a text that the error output must contain, usually the
    // option that was at fault.
    void wrongCommandLine_isToldOnStderr_exits2_andStartsNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("told");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << "--bogus";
        QTest::newRow("missing folder")
            << QStringList{QStringLiteral("--data-dir")} << "--data-dir";
        QTest::newRow("empty folder") << QStringList{QStringLiteral("--data-dir=")} << "--data-dir";
        QTest::newRow("no such folder")
            << QStringList{QStringLiteral("--data-dir"), QStringLiteral("/nonexistent/shop")}
            << "/nonexistent/shop";
        QTest::newRow("stray argument") << QStringList{QStringLiteral("vip.ini")} << "vip.ini";
        QTest::newRow("export without a file")
            << QStringList{QStringLiteral("--export-members")} << "--export-members";
        QTest::newRow("export to an empty name")
            << QStringList{QStringLiteral("--export-ledger=")} << "--export-ledger";
        QTest::newRow("force without an export")
            << QStringList{QStringLiteral("--report"), QStringLiteral("--force")} << "--force";
        QTest::newRow("database without a connection")
            << QStringList{QStringLiteral("--database=")} << "--database";
        QTest::newRow("database and a folder")
            << QStringList{QStringLiteral("--data-dir=/tmp"), QStringLiteral("--database=shop")}
            << "--database";
        QTest::newRow("init without a database")
            << QStringList{QStringLiteral("--init")} << "--init";
        QTest::newRow("import without a database")
            << QStringList{QStringLiteral("--import-folder=/tmp")} << "--import-folder";
        QTest::newRow("export without a folder")
            << QStringList{QStringLiteral("--database=shop"), QStringLiteral("--export-folder=")}
            << "--export-folder";
        QTest::newRow("check without a database")
            << QStringList{QStringLiteral("--check")} << "--check";
        QTest::newRow("upgrade without a database")
            << QStringList{QStringLiteral("--upgrade")} << "--upgrade";
        QTest::newRow("a counter without its shop")
            << QStringList{QStringLiteral("--database=shop"), QStringLiteral("--add-counter=c1")}
            << "--shop";
        QTest::newRow("a shop without a report or a counter")
            << QStringList{QStringLiteral("--database=shop"), QStringLiteral("--shop=总店")}
            << "--shop";
        QTest::newRow("a shop's report from a folder")
            << QStringList{QStringLiteral("--report"), QStringLiteral("--shop=总店")} << "--shop";
    }

    // Every wrong command line exits 2, prints nothing on stdout, and makes no data folder.
    void wrongCommandLine_isToldOnStderr_exits2_andStartsNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, told);
        const Run run = Keppora(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QDir(UserFolder()).exists());
    }

    // The desktop entry starts a counter on the database the setting file names; a folder given
    // on the command line still wins.
    void settingFile_choosesTheDatabase_andAServerOutOfReachIsTold() {
        // The setting file lives under XDG_CONFIG_HOME, at Keppora/keppora.conf. The line starting
        // with # is a comment.
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral(".config/Keppora")));
        Write(home_.filePath(QStringLiteral(".config/Keppora/keppora.conf")),
              "# the shop's server\ndatabase = host=/nonexistent-keppora dbname=shop "
              "password=secret\n");
        // Help tells the database and server named by the setting file and that the choice came
        // from it, but never prints the password.
        const Run help = Keppora({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(
            help.out.contains(QStringLiteral("这次使用：数据库 shop，服务器 /nonexistent-keppora")),
            qPrintable(help.out));
        QVERIFY2(help.out.contains(QStringLiteral("由设置文件")), qPrintable(help.out));
        QVERIFY(!help.out.contains(QStringLiteral("secret")));

        // A report on an unreachable database exits 1 without falling back to the default data
        // folder.
        const Run report = Keppora({QStringLiteral("--report")});
        QCOMPARE(report.exitCode, 1);
        QVERIFY2(report.err.contains(QStringLiteral("无法连接数据库：")), qPrintable(report.err));
        QVERIFY(!QDir(UserFolder()).exists());

        QTemporaryDir given;
        // --data-dir on the command line takes precedence over the setting file.
        const Run withFolder =
            Keppora({QStringLiteral("--data-dir"), given.path(), QStringLiteral("--help")});
        QVERIFY2(withFolder.out.contains(QStringLiteral("这次使用：") + given.path()),
                 qPrintable(withFolder.out));
        QFile::remove(home_.filePath(QStringLiteral(".config/Keppora/keppora.conf")));
    }

    // A counter on a database keeps its own files in the user's data folder, or in the one the
    // setting file's data-dir= names; a path that is not absolute is taken from the home folder.
    void settingFile_namesTheCountersOwnFolder_data() {
        // Rows: a commented-out line and an empty value both leave the default folder; a trailing
        // slash and CRLF are trimmed; ~ and plain relative paths are taken from the temporary
        // home.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("folder");
        QTest::newRow("none") << QByteArray("# data-dir=/elsewhere\n") << UserFolder();
        QTest::newRow("empty") << QByteArray("data-dir =\n") << UserFolder();
        QTest::newRow("absolute") << QByteArray("data-dir = /srv/keppora/\r\n")
                                  << QStringLiteral("/srv/keppora");
        QTest::newRow("from home")
            << QByteArray("data-dir=~/收银台") << home_.filePath(QStringLiteral("收银台"));
        QTest::newRow("relative") << QByteArray("data-dir=counter/files")
                                  << home_.filePath(QStringLiteral("counter/files"));
    }

    void settingFile_namesTheCountersOwnFolder() {
        QFETCH(QByteArray, line);
        QFETCH(QString, folder);
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral(".config/Keppora")));
        // The data-dir line follows a database line, since the counter's own folder belongs to a
        // database start.
        Write(home_.filePath(QStringLiteral(".config/Keppora/keppora.conf")),
              "database=host=/nonexistent-keppora dbname=shop\n" + line);
        const Run help = Keppora({QStringLiteral("--help")});
        // The setting file is removed before any check, so a failed check cannot leave it for
        // later tests.
        QFile::remove(home_.filePath(QStringLiteral(".config/Keppora/keppora.conf")));
        QCOMPARE(help.exitCode, 0);
        // The folder must be followed at once by a newline, so a trailing slash or CR would fail
        // the match.
        QVERIFY2(help.out.contains(QStringLiteral("连不上数据库时记下的积分放在本机的文件夹：") +
                                   folder + u'\n'),
                 qPrintable(help.out));
        QVERIFY2(!QDir(folder).exists(), "--help makes nothing");
    }

    // Started on a database, out of reach here, the counter makes its own folder, its owner's
    // alone, before its window opens.
    void databaseStart_makesTheCountersOwnFolder_forItsOwnerAlone() {
        // data-dir=~/counter/own puts the counter's folder inside the temporary home.
        QVERIFY(QDir(home_.path()).mkpath(QStringLiteral(".config/Keppora")));
        Write(home_.filePath(QStringLiteral(".config/Keppora/keppora.conf")),
              "database=host=/nonexistent-keppora dbname=shop\ndata-dir=~/counter/own\n");
        const QString folder = home_.filePath(QStringLiteral("counter/own"));
        QProcess process;
        process.setProcessEnvironment(Environment(Display::Offscreen));
        // No arguments: a plain start, which opens the window offscreen and is not expected to
        // end.
        process.start(QStringLiteral(KEPPORA_BINARY), QStringList());
        // Polls for up to ten seconds until the folder appears, then ends the program.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).exists(), 10000);
        process.kill();
        process.waitForFinished();
        QFile::remove(home_.filePath(QStringLiteral(".config/Keppora/keppora.conf")));
        // The folder must be readable, writable and searchable by its owner and by no one else.
        QCOMPARE(std::filesystem::status(folder.toStdString()).permissions(),
                 std::filesystem::perms::owner_all);
        // A database start makes only its own folder, not the default data folder.
        QVERIFY(!QDir(UserFolder()).exists());
    }

    // A file given as the data folder is refused with exit 2 and named in the error.
    void givenFile_isNoFolder() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("vip.ini"));
        QFile(file).open(QIODevice::WriteOnly);
        const Run run = Keppora({QStringLiteral("--data-dir"), file});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(file), qPrintable(run.err));
        // Hidden entries are listed too, so even a stray hidden file in the folder fails the test.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("vip.ini")});
    }

    // The report and the exports only read: no display, no password, and nothing made.
    void report_printsTheFigures_withNoDisplayAndNoPassword() {
        QTemporaryDir shop;
        MakeShop(shop.path());
        // Display::None means a password prompt or any window would end the run. The report must
        // finish without either.
        const Run run =
            Keppora({QStringLiteral("--data-dir"), shop.path(), QStringLiteral("--report")},
                    QStringLiteral(KEPPORA_BINARY), Display::None);
        QCOMPARE(run.exitCode, 0);
        // Expected figures: 2 members with the password section left out; a total of 300 with 12.5
        // left out; the non-whole member listed; the ranking; today's net of 30; and 2 ledger rows
        // plus 1 unreadable line.
        for (const QString& figure :
             {QStringLiteral("会员人数：2\n"), QStringLiteral("未兑换的积分合计：300\n"),
              QStringLiteral("积分不是整数的会员：1\n  8880002  =1+1  12.5\n"),
              QStringLiteral("  1. 8880001  张三  300\n"),
              QDate::currentDate().toString(QStringLiteral("  yyyy年M月d日  30\n")),
              QStringLiteral("账目：2 行；另有 1 行无法识别，没有计入。")}) {
            QVERIFY2(run.out.contains(figure), qPrintable(run.out));
        }
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

        // With no --data-dir and an empty home, the report shows zero members and still makes no
        // folder.
        const Run empty = Keppora({QStringLiteral("--report")});
        QCOMPARE(empty.exitCode, 0);
        QVERIFY2(empty.out.contains(QStringLiteral("会员人数：0")), qPrintable(empty.out));
        QVERIFY2(!QDir(UserFolder()).exists(), "the report makes no data folder");
    }

    void unreadableFiles_areToldOnStderr_exit1() {
        QTemporaryDir shop;
        MakeShop(shop.path());
        // A member file written as UTF-8 with a byte-order mark cannot be read by a store that
        // reads GBK.
        Write(shop.filePath(QStringLiteral("vip.ini")), "\xEF\xBB\xBF[8880001]\r\n");  // UTF-8
        const QString csv = shop.filePath(QStringLiteral("members.csv"));
        // The report and the export fail the same way: exit 1, an error starting with the
        // program's name, and nothing on stdout.
        for (const QStringList& task : {QStringList{QStringLiteral("--report")},
                                        QStringList{QStringLiteral("--export-members"), csv}}) {
            const Run run = Keppora(QStringList{QStringLiteral("--data-dir"), shop.path()} + task,
                                    QStringLiteral(KEPPORA_BINARY), Display::None);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.startsWith(QStringLiteral("keppora：")), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
        // The failed export leaves no file behind.
        QVERIFY(!QFile::exists(csv));
    }

    void exports_writeTheFiles() {
        QTemporaryDir shop;
        MakeShop(shop.path());
        QTemporaryDir out;
        const QString members = out.filePath(QStringLiteral("会员.csv"));
        const QString ledger = out.filePath(QStringLiteral("账目.csv"));
        const Run run =
            Keppora({QStringLiteral("--data-dir"), shop.path(), QStringLiteral("--export-members"),
                     members, QStringLiteral("--export-ledger"), ledger},
                    QStringLiteral(KEPPORA_BINARY), Display::None);
        QCOMPARE(run.exitCode, 0);
        // stdout gives the counts and paths of both exports and the unreadable ledger line.
        QCOMPARE(run.out, QStringLiteral("已导出 2 位会员：%1\n已导出 2 行账目：%2\n"
                                         "另有 1 行无法识别，没有导出。\n")
                              .arg(members, ledger));
        QCOMPARE(Read(members), kMembersCsv);
        const QByteArray date = QDate::currentDate().toString(Qt::ISODate).toUtf8();
        // The ledger export ends with ISO dates and zero-padded times; 9时5分0秒 becomes 09:05:00.
        QVERIFY2(
            Read(ledger).endsWith("\r\n" + date + ",09:05:00,50\r\n" + date + ",09:06:00,-20\r\n"),
            Read(ledger).constData());
        // Exported files are not readable by the group or by others.
        QCOMPARE(QFile::permissions(members) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        // A non-whole total is a warning on stderr, while the export still succeeds.
        QCOMPARE(run.err, QStringLiteral("keppora：有 1 位会员的积分不是整数，已按文字导出，"
                                         "求和时不会计入。\n"));
    }

    // A name ending in .xlsx makes a workbook; everything else about the export stays.
    void exports_toXlsxNames_writeWorkbooks() {
        QTemporaryDir shop;
        MakeShop(shop.path());
        QTemporaryDir out;
        const QString members = out.filePath(QStringLiteral("会员.xlsx"));
        // The upper-case .XLSX suffix also makes a workbook.
        const QString ledger = out.filePath(QStringLiteral("账目.XLSX"));
        Write(ledger, "the shop's own sheet");
        const QStringList arguments{QStringLiteral("--data-dir"),       shop.path(),
                                    QStringLiteral("--export-members"), members,
                                    QStringLiteral("--export-ledger"),  ledger};
        const Run kept = Keppora(arguments, QStringLiteral(KEPPORA_BINARY), Display::None);
        // An existing ledger file stops the run with exit 1 and is left byte for byte as it was.
        QCOMPARE(kept.exitCode, 1);
        QVERIFY2(kept.err.contains(QStringLiteral("文件已经存在：") + ledger),
                 qPrintable(kept.err));
        QCOMPARE(Read(ledger), QByteArray("the shop's own sheet"));

        const Run run = Keppora(arguments + QStringList{QStringLiteral("--force")},
                                QStringLiteral(KEPPORA_BINARY), Display::None);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("已导出 2 位会员：%1\n已导出 2 行账目：%2\n"
                                         "另有 1 行无法识别，没有导出。\n")
                              .arg(members, ledger));
        QVERIFY2(run.err.contains(QStringLiteral("有 1 位会员的积分不是整数")),
                 qPrintable(run.err));
        for (const QString& file : {members, ledger}) {
            // "PK\x03\x04" is the signature of a zip archive, the container an .xlsx file is.
            QVERIFY2(Read(file).startsWith("PK\x03\x04"), qPrintable(file));
        }
        QCOMPARE(QFile::permissions(members) & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    void export_neverReplacesAFile_unlessForced_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("left");
        // Without --force the existing file survives and the run exits 1. With --force it is
        // replaced by the normal export.
        QTest::newRow("without --force") << false << 1 << QByteArray("the shop's own sheet");
        QTest::newRow("with --force") << true << 0 << kMembersCsv;
    }

    void export_neverReplacesAFile_unlessForced() {
        QFETCH(bool, force);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, left);
        QTemporaryDir shop;
        MakeShop(shop.path());
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("members.csv"));
        Write(csv, "the shop's own sheet");
        QStringList arguments{QStringLiteral("--data-dir"), shop.path(),
                              QStringLiteral("--export-members"), csv};
        if (force) {
            arguments << QStringLiteral("--force");
        }
        const Run run = Keppora(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(Read(csv), left);
        if (!force) {
            // The error names the file and points to --force.
            QVERIFY2(run.err.contains(QStringLiteral("文件已经存在：") + csv) &&
                         run.err.contains(QStringLiteral("--force")),
                     qPrintable(run.err));
        }
    }

    // A name chosen by mistake must never replace the shop's own files with a spreadsheet.
    void export_intoTheDataFolder_isRefused_evenWithForce() {
        QTemporaryDir shop;
        MakeShop(shop.path());
        const QByteArray members = Read(shop.filePath(QStringLiteral("vip.ini")));
        const Run run =
            Keppora({QStringLiteral("--data-dir"), shop.path(), QStringLiteral("--export-members"),
                     shop.filePath(QStringLiteral("vip.ini")), QStringLiteral("--force")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("数据文件夹")), qPrintable(run.err));
        // The error must not suggest --force, since forcing would not help here.
        QVERIFY2(!run.err.contains(QStringLiteral("--force")), qPrintable(run.err));
        QCOMPARE(Read(shop.filePath(QStringLiteral("vip.ini"))), members);
    }

    // Root may write anywhere, so a folder that cannot be written is one that is no folder.
    void export_toAFolderThatCannotBeWritten_exits1() {
        QTemporaryDir shop;
        MakeShop(shop.path());
        // vip.ini is a file, so no folder can exist beneath it, whatever the user's rights.
        const QString csv = shop.filePath(QStringLiteral("vip.ini/members.csv"));
        const Run run =
            Keppora({QStringLiteral("--data-dir"), shop.path(), QStringLiteral("--export-ledger"),
                     csv, QStringLiteral("--force")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("无法写入文件 ") + csv), qPrintable(run.err));
    }
};

// The test itself needs no GUI. Every window belongs to the child processes.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
