// The 统计 window: Ctrl+T in the counter's window opens it with the figures and the chart, again
// refreshes it, and 导出… writes the workbooks and the CSV files.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "app/main_window.h"
#include "app/points_per_day_chart.h"
#include "app/report_window.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "store/folder/folder_store.h"

using keppora::ExportKind;
using keppora::MakeStorePaths;
using keppora::app::MainWindow;
using keppora::app::ReportWindow;
using keppora::testing::MessageRecorder;
using keppora::testing::OperationLog;
namespace role = keppora::role;

using keppora::testing::Gbk;

namespace {

// The mode is combined with WriteOnly, so callers choose between Truncate and Append.
void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | mode));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A ledger line of today, as the counter writes it.
QByteArray TodaysEntry(int points) {
    // The line is GBK-encoded and stamped with today's date, so its points count in the chart's
    // last bar and in the today row of the table.
    return Gbk(QString::number(points) + QStringLiteral("  当前时间：") +
               QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")) +
               QStringLiteral("10时0分0秒\r\n"));
}

QString Text(QWidget& window, const char* label) {
    return window.findChild<QLabel*>(QString::fromLatin1(label))->text();
}

QString Cell(QWidget& window, const char* table, int row, int column) {
    const QTableWidgetItem* item =
        window.findChild<QTableWidget*>(QString::fromLatin1(table))->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("<none>");
}

// The points of each day the chart shows, the first day at the left.
QList<qint64> Bars(QWidget& window) {
    QList<qint64> points;
    for (const keppora::DayPoints& day :
         window.findChild<keppora::app::PointsPerDayChart*>(QStringLiteral("dailyChart"))->Days()) {
        points << day.points;
    }
    return points;
}

}  // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT

  private:
    // Kept across the tests, while init rewrites both files with Truncate before each one.
    QTemporaryDir shop_;
    OperationLog log_;
    std::unique_ptr<MainWindow> window_;

    QString File(const char* name) const { return shop_.filePath(QString::fromUtf8(name)); }

    ReportWindow* Report() { return window_->findChild<ReportWindow*>(); }

    void PressCtrlT() { QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier); }

  private slots:
    void init() {
        QVERIFY(shop_.isValid());
        // Three members follow the 999999 section, whose 1234 is the code the sign-in enters. 300
        // and 500 add up to 800 outstanding, and the abc value counts as the one not-whole member.
        Write(File("vip.ini"),
              Gbk(QStringLiteral("[999999]\r\n密码=1234\r\n"
                                 "[8880001]\r\n姓名=张三\r\n积分=300\r\n"
                                 "[8880002]\r\n姓名=李四\r\n积分=abc\r\n"
                                 "[8880003]\r\n姓名=王五\r\n积分=500\r\n")),
              QIODevice::Truncate);
        // Two recognised entries for today total 30. The garbled line is counted as unrecognised,
        // not added.
        Write(File("账目明细.txt"), TodaysEntry(50) + TodaysEntry(-20) + "garbled\r\n",
              QIODevice::Truncate);
        // The operations are recorded in log_ instead of acting, and the main window reads the
        // temporary shop folder.
        window_ = std::make_unique<MainWindow>(shop_.path().toStdString(),
                                               keppora::testing::RecordingOperations(log_));
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("1234")));
        QVERIFY(window_->isVisible());
    }

    // Dropping the main window after each test also removes its report window, so the next test
    // starts without one.
    void cleanup() { window_.reset(); }

    void ctrlT_opensTheWindow_withTheFiguresAndTheChart() {
        PressCtrlT();

        ReportWindow* report = Report();
        QVERIFY(report != nullptr);
        QVERIFY(report->isVisible());
        QCOMPARE(report->windowTitle(), QStringLiteral("统计"));
        // The shop choice stays hidden because a data folder holds a single shop.
        QVERIFY2(!report->findChild<QWidget*>(QStringLiteral("shopChoice"))->isVisible(),
                 "a data folder is one shop's: nothing to choose");
        QVERIFY2(!report->isModal() && QApplication::activeModalWidget() == nullptr,
                 "the counter goes on working");
        QCOMPARE(Text(*report, "memberCountLabel"), QStringLiteral("3"));
        QCOMPARE(Text(*report, "outstandingPointsLabel"), QStringLiteral("800"));
        QCOMPARE(Text(*report, "notWholeCountLabel"), QStringLiteral("1"));
        QCOMPARE(Text(*report, "ledgerLabel"), QStringLiteral("2 行；另有 1 行无法识别，没有计入"));
        // A screen reader hears the figures themselves.
        QCOMPARE(QAccessible::queryAccessibleInterface(
                     report->findChild<QWidget*>(QStringLiteral("memberCountLabel")))
                     ->text(QAccessible::Name),
                 QStringLiteral("3"));
        // The top table is ordered by points from high to low: 8880003 with 500 comes first, then
        // 张三 with 300.
        QCOMPARE(Cell(*report, "topTable", 0, 0), QStringLiteral("8880003"));
        QCOMPARE(Cell(*report, "topTable", 1, 1), QStringLiteral("张三"));
        QCOMPARE(Cell(*report, "topTable", 1, 2), QStringLiteral("300"));

        // Of the 30 days shown, only today has points: 50 - 20 = 30, placed at the right end.
        QList<qint64> expected(30, 0);
        expected.last() = 30;
        QCOMPARE(Bars(*report), expected);
        const QDate today = QDate::currentDate();
        const QDate first = today.addDays(-29);
        // The daily table lists the days newest first, the reverse of the chart, so row 0 is today
        // and row 29 is 29 days back.
        QCOMPARE(Cell(*report, "dailyTable", 0, 0),
                 QStringLiteral("%1月%2日").arg(today.month()).arg(today.day()));
        QCOMPARE(Cell(*report, "dailyTable", 0, 1), QStringLiteral("30"));
        QCOMPARE(Cell(*report, "dailyTable", 29, 0),
                 QStringLiteral("%1月%2日").arg(first.month()).arg(first.day()));
        QCOMPARE(Cell(*report, "dailyTable", 29, 1), QStringLiteral("0"));

        // The members whose points are no whole number, on demand.
        auto* notWhole = report->findChild<QTableWidget*>(QStringLiteral("notWholeTable"));
        // The not-whole table stays hidden until its button is pressed.
        QVERIFY(!notWhole->isVisible());
        report->findChild<QPushButton*>(QStringLiteral("listNotWholeButton"))->click();
        QVERIFY(notWhole->isVisible());
        QCOMPARE(Cell(*report, "notWholeTable", 0, 1), QStringLiteral("李四"));
        QCOMPARE(Cell(*report, "notWholeTable", 0, 2), QStringLiteral("abc"));
    }

    void ctrlTAgain_refreshesTheSameWindow() {
        PressCtrlT();
        ReportWindow* first = Report();
        QVERIFY(first != nullptr);
        // The window is closed before the files change, so the second Ctrl+T must both reshow it
        // and reread the files.
        first->close();
        Write(File("账目明细.txt"), TodaysEntry(100), QIODevice::Append);
        Write(File("vip.ini"), Gbk(QStringLiteral("[8880004]\r\n积分=7\r\n")), QIODevice::Append);

        PressCtrlT();

        // The second Ctrl+T reuses the first window object instead of adding another.
        QCOMPARE(window_->findChildren<ReportWindow*>().size(), 1);
        QCOMPARE(Report(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(Text(*first, "memberCountLabel"), QStringLiteral("4"));
        // Today's 30 plus the appended 100 gives 130.
        QCOMPARE(Bars(*first).last(), qint64(130));
    }

    void unreadableMemberFile_isTold_andNoWindowOpens() {
        MessageRecorder messages;
        // A member file that starts with the UTF-8 byte order mark cannot be read, and the failure
        // is reported with the 错误 title.
        Write(File("vip.ini"), "\xEF\xBB\xBF[8880001]\r\n", QIODevice::Truncate);  // UTF-8

        PressCtrlT();

        QCOMPARE(messages.calls().size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(messages.calls()[0].text)
                     .startsWith(QStringLiteral("无法统计：")),
                 messages.calls()[0].text.c_str());
        QCOMPARE(messages.calls()[0].title, std::string("错误"));
        // The report window may exist from an earlier step, but it must not be visible.
        QVERIFY(Report() == nullptr || !Report()->isVisible());
    }

    void export_writesTheChosenFile_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");  // in the output folder; empty: the dialog was cancelled
        QTest::addColumn<QString>("told");  // how the message starts; empty: no message
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("heading");  // how the file starts
        QTest::addColumn<QString>("note");        // also in the message
        const int members = int(ExportKind::Members);
        const int ledger = int(ExportKind::Ledger);
        const QString abc = QStringLiteral("有 1 位会员的积分不是整数");
        // Workbooks are ZIP archives, so an xlsx file starts with the ZIP local-header signature.
        const QByteArray zip("PK\x03\x04");
        QTest::newRow("members") << members << "会员.csv"
                                 << "已导出 3 位会员："
                                 << "导出" << QByteArray("\xEF\xBB\xBF卡号,姓名,手机,积分\r\n")
                                 << abc;
        QTest::newRow("members workbook") << members << "会员.xlsx"
                                          << "已导出 3 位会员："
                                          << "导出" << zip << abc;
        QTest::newRow("ledger") << ledger << "账目.csv"
                                << "已导出 2 行账目："
                                << "导出" << QByteArray("\xEF\xBB\xBF日期,时间,积分\r\n")
                                << QString();
        QTest::newRow("ledger workbook") << ledger << "账目.xlsx"
                                         << "已导出 2 行账目："
                                         << "导出" << zip << QString();
        // The output folder holds a file named vip.ini, so a path inside it cannot be created and
        // the export fails with a write error.
        QTest::newRow("into a file, not a folder") << members << "vip.ini/会员.xlsx"
                                                   << "无法导出：无法写入文件"
                                                   << "错误" << QByteArray() << QString();
        // An empty path stands for a cancelled dialog: no message and no file.
        QTest::newRow("cancelled") << ledger << ""
                                   << ""
                                   << "" << QByteArray() << QString();
    }

    void export_writesTheChosenFile() {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, told);
        QFETCH(QString, title);
        QFETCH(QByteArray, heading);
        QFETCH(QString, note);
        MessageRecorder messages;
        QTemporaryDir out;
        // This file always exists in the output folder. It makes the file-not-folder row possible
        // and sets the baseline count of one file.
        Write(out.filePath(QStringLiteral("vip.ini")), "a file", QIODevice::Truncate);
        const QString chosen = path.isEmpty() ? QString() : out.filePath(path);
        std::optional<ExportKind> asked;
        keppora::FolderStore store(shop_.path().toStdString());
        // The chooser stands in for the file dialog. It records which export was asked for and
        // returns the row's path.
        ReportWindow report(store, [&](QWidget&, ExportKind what) {
            asked = what;
            return chosen;
        });
        // Refresh loads the shop's data first. Without it, the export would have nothing to write.
        QVERIFY(report.Refresh());

        report
            .findChild<QAction*>(kind == int(ExportKind::Members)
                                     ? QStringLiteral("exportMembersAction")
                                     : QStringLiteral("exportLedgerAction"))
            ->trigger();

        QVERIFY(asked.has_value());
        QCOMPARE(int(*asked), kind);
        QCOMPARE(messages.calls().size(), told.isEmpty() ? std::size_t{0} : std::size_t{1});
        if (!told.isEmpty()) {
            const QString text = QString::fromStdString(messages.calls()[0].text);
            QVERIFY2(text.startsWith(told), qPrintable(text));
            // Only the members export mentions the not-whole member, and the ledger message must
            // not contain that phrase.
            QVERIFY2(
                note.isEmpty() ? !text.contains(QStringLiteral("不是整数")) : text.contains(note),
                qPrintable(text));
            QCOMPARE(QString::fromStdString(messages.calls()[0].title), title);
        }
        QFile written(chosen);
        const bool made = !chosen.isEmpty() && written.open(QIODevice::ReadOnly);
        // A file must exist exactly when the row expects a heading, so failed and cancelled
        // exports leave nothing behind.
        QCOMPARE(made, !heading.isEmpty());
        if (made) {
            QVERIFY(written.readAll().startsWith(heading));
        }
        // Hidden files are counted too, so nothing stray may be left beside vip.ini and the
        // exported file.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 heading.isEmpty() ? 1 : 2);
    }
};

QTEST_MAIN(ReportWindowTest)
#include "report_window_test.moc"
