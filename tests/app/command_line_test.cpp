// The program's command line, run as a person runs it: the built program in a process of its
// own, with its own home folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir home_;

    QString UserFolder() const { return home_.filePath(QStringLiteral("data/Keppora")); }

    Run Keppora(const QStringList& arguments,
                const QString& program = QStringLiteral(KEPPORA_BINARY)) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(20000)) {
            process.kill();  // it started a window instead of answering
            process.waitForFinished();
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

  private slots:
    void help_namesTheDataFolderAndHowToChooseAnother() {
        const Run run = Keppora({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(UserFolder()), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("--data-dir")));
        QVERIFY2(!QDir(UserFolder()).exists(), "nothing is made for --help");

        QTemporaryDir given;
        const Run withFolder =
            Keppora({QStringLiteral("--data-dir"), given.path(), QStringLiteral("-h")});
        QCOMPARE(withFolder.exitCode, 0);
        QVERIFY2(withFolder.out.contains(given.path()), qPrintable(withFolder.out));
    }

    // A shop that copied its old folder, program and member file together keeps using it.
    void help_namesTheProgramsFolder_whenItHoldsAMemberFile() {
        QTemporaryDir shop;
        const QString program = shop.filePath(QStringLiteral("keppora"));
        QVERIFY(QFile::copy(QStringLiteral(KEPPORA_BINARY), program));
        QFile members(shop.filePath(QStringLiteral("vip.ini")));
        QVERIFY(members.open(QIODevice::WriteOnly));
        members.close();
        const Run run = Keppora({QStringLiteral("--help")}, program);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("这次使用：") + shop.path()), qPrintable(run.out));
    }

    void version_isTheProjectVersion() {
        const Run run = Keppora({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("Keppora " KEPPORA_VERSION "\n"));
    }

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
    }

    void wrongCommandLine_isToldOnStderr_exits2_andStartsNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, told);
        const Run run = Keppora(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QDir(UserFolder()).exists());
    }

    void givenFile_isNoFolder() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("vip.ini"));
        QFile(file).open(QIODevice::WriteOnly);
        const Run run = Keppora({QStringLiteral("--data-dir"), file});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(file), qPrintable(run.err));
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("vip.ini")});
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
