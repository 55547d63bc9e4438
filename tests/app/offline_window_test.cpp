// The main window of a counter that keeps additions while its database is out of reach: the
// status line says so at each tick of the clock and shares its place with the busy line, and
// the list of kept additions the database refused opens by F9 and from the card box's menu,
// is exported as CSV and loses a row only after the administrator password.

#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "app/app_setup.h"
#include "app/main_window.h"
#include "app/refused_list_window.h"
#include "app/support/fake_offline_counter.h"
#include "app/support/slow_store.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "platform/file_lock.h"
#include "store/folder/folder_store.h"

using keppora::OfflineState;
using keppora::RefusedAddition;
using keppora::app::MainWindow;
using keppora::app::RefusedListWindow;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
using keppora::testing::WhenModalOpens;
namespace role = keppora::role;

namespace {

const QString kOffline = QStringLiteral("离线：积分先记在本机，连上数据库后自动加上");

QString OfflineWaiting(int waiting) {
    return kOffline + QStringLiteral("（%1 笔未送出）").arg(waiting);
}

QColor TextColour(const QLabel& label) {
    return label.palette().color(QPalette::WindowText);
}

template <typename Control>
Control* Named(QWidget& window, const char* name) {
    return window.findChild<Control*>(QString::fromLatin1(name));
}

}  // namespace

class OfflineWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // The program's own font, in which the status line has to fit.
    void initTestCase() { keppora::app::SetUpApplication(*qApp); }

    void init() {
        keppora::testing::WriteMemberFile(
            dir_.path(), keppora::testing::Gbk(
                             QStringLiteral("[999999]\r\n密码=pw\r\n"
                                            "[8880123]\r\n姓名=张三\r\n手机=139\r\n积分=100\r\n")));
        // A long patience: the member file is let go by the test, never given up on.
        keppora::FolderStore::Options options;
        options.lockPatience = std::chrono::seconds(60);
        store_ = new keppora::FolderStore(dir_.path().toStdString(), options);
        offline_ = keppora::testing::FakeOfflineCounter();
        offline_.refused = {
            {"key-1", "8880999", "50", {2026, 12, 13, 9, 5, 1}, "数据库里没有这张卡"},
            {"key-2", "8880123", "+20", {2026, 12, 13, 10, 0, 0}, "积分超出范围，无法保存！"},
        };
        window_ = std::make_unique<MainWindow>(std::unique_ptr<keppora::Store>(store_),
                                               keppora::app::TheCounterOperations(), &offline_);
        window_->SetClock([] { return keppora::DateTime{2026, 12, 13, 11, 0, 0}; });
        statusLine_ = Find<QLabel>(*window_, role::kStatusLine);
    }
    void cleanup() { window_.reset(); }

    void statusLine_saysWhatTheCounterKeeps_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("alert");
        QTest::newRow("offline") << true << 3 << 0 << OfflineWaiting(3) << true;
        QTest::newRow("offline, many kept") << true << 99999 << 0 << OfflineWaiting(99999) << true;
        QTest::newRow("offline, none kept yet") << true << 0 << 0 << kOffline << true;
        QTest::newRow("offline comes before refused")
            << true << 1 << 2 << OfflineWaiting(1) << true;
        QTest::newRow("sending") << false << 99999 << 5
                                 << QStringLiteral(
                                        "已连上数据库，正在送出本机记下的积分（还有 99999 笔）")
                                 << false;
        QTest::newRow("refused wait")
            << false << 0 << 99999
            << QStringLiteral("有 99999 笔本机记下的积分数据库没有接受，按 F9 查看") << true;
        QTest::newRow("all clear") << false << 0 << 0 << QString() << false;
    }

    void statusLine_saysWhatTheCounterKeeps() {
        QFETCH(bool, offline);
        QFETCH(int, waiting);
        QFETCH(int, refused);
        QFETCH(QString, line);
        QFETCH(bool, alert);
        offline_.state = {offline, std::size_t(waiting), std::size_t(refused)};
        window_->UpdateClock();
        QCOMPARE(statusLine_->text(), line);
        QCOMPARE(TextColour(*statusLine_) == QColor(255, 0, 0), alert);
        const int width = QFontMetrics(statusLine_->font()).horizontalAdvance(line);
        QVERIFY2(width <= statusLine_->width(), qPrintable(QString::number(width)));
    }

    // Read at each tick: it comes, counts down and goes without anyone doing anything.
    // Additions the server, reached, keeps failing to take for a fault of its own are told before
    // those being sent, for the administrator to look into; they are sent again meanwhile.
    void statusLine_tellsWhatIsStuck_beforeWhatIsSent() {
        offline_.state = {false, 7, 2, 7};
        window_->UpdateClock();
        const QString line = QStringLiteral("有 7 笔本机记下的积分数据库出错收不下，请告诉管理员");
        QCOMPARE(statusLine_->text(), line);
        QCOMPARE(TextColour(*statusLine_), QColor(255, 0, 0));
        QVERIFY(QFontMetrics(statusLine_->font()).horizontalAdvance(line) <= statusLine_->width());
        offline_.state = {false, 7, 2, 0};
        window_->UpdateClock();
        QCOMPARE(statusLine_->text(),
                 QStringLiteral("已连上数据库，正在送出本机记下的积分（还有 7 笔）"));
    }

    void statusLine_followsTheClock_andClearsWhenAllIsClear() {
        window_->show();
        offline_.state = {true, 3, 0};
        QTRY_COMPARE(statusLine_->text(), OfflineWaiting(3));
        offline_.state = {false, 1, 0};
        QTRY_COMPARE(statusLine_->text(),
                     QStringLiteral("已连上数据库，正在送出本机记下的积分（还有 1 笔）"));
        offline_.state = {false, 0, 0};
        QTRY_COMPARE(statusLine_->text(), QString());
        QCOMPARE(TextColour(*statusLine_), window_->palette().color(QPalette::WindowText));
    }

    // A sale that waits for the member file: the busy line has the place however often the
    // clock ticks meanwhile, and afterwards the offline line is back, up to date.
    void busyLine_hasTheLineWhileACallWaits_andGivesItBack() {
        offline_.state = {true, 1, 0};
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        auto* pointsToAdd = Find<QLineEdit>(*window_, role::kPointsToAddBox);
        auto* clockTimer = window_->findChild<QTimer*>(keppora::gui::ToQString(role::kClockTimer));
        cardEntry->setText(QStringLiteral("8880123"));
        QTest::keyClick(cardEntry, Qt::Key_Return);
        QTest::keyClicks(pointsToAdd, "50");
        QTRY_COMPARE(statusLine_->text(), OfflineWaiting(1));

        keppora::Result<keppora::FileLock> lock =
            keppora::LockFile(store_->paths().memberFileLockPath, std::chrono::seconds(0));
        QVERIFY2(lock.ok(), lock.reason().c_str());
        std::optional<keppora::FileLock> held(std::move(lock).value());
        QString duringTicks;
        QTimer::singleShot(0, [&] {
            struct LetGo {
                std::optional<keppora::FileLock>& held;
                ~LetGo() { held.reset(); }
            } letGo{held};
            QTRY_COMPARE(statusLine_->text(), QStringLiteral("正在保存，请稍候…"));
            offline_.state = {true, 2, 0};
            QSignalSpy ticks(clockTimer, &QTimer::timeout);
            QVERIFY(ticks.wait(3000));
            duringTicks = statusLine_->text();
        });
        QTest::keyClick(pointsToAdd, Qt::Key_Return);

        QCOMPARE(duringTicks, QStringLiteral("正在保存，请稍候…"));
        QVERIFY(!held.has_value());
        QTRY_COMPARE(statusLine_->text(), OfflineWaiting(2));
        QCOMPARE(messages.calls().size(), 1u);
    }

    void refusedList_opensByF9_andFromTheCardBoxMenu() {
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        QTest::keyClick(window_.get(), Qt::Key_F9);
        auto* list = window_->findChild<RefusedListWindow*>();
        QVERIFY(list != nullptr);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(Named<QTableWidget>(*list, "refusedTable")->rowCount(), 2);
        list->close();

        auto* cardEntry = Find<QLineEdit>(*window_, role::kCardEntryBox);
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu != nullptr);
                for (QAction* action : menu->actions()) {
                    if (action->text() == QStringLiteral("未能加上的积分…")) {
                        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F9));
                        menu->setActiveAction(action);
                    }
                }
                QTest::keyClick(menu, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        const QPoint where = cardEntry->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, where,
                                     cardEntry->mapToGlobal(where));
        QApplication::sendEvent(cardEntry, &rightClick);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(window_->findChildren<RefusedListWindow*>().size(), 1);

        // A counter on a folder keeps nothing: no such command, and its line is left alone.
        MainWindow onFolder(dir_.path().toStdString(), keppora::app::CounterOperations{});
        for (const QAction* action : onFolder.actions()) {
            QVERIFY(action->shortcut() != QKeySequence(Qt::Key_F9));
        }
        Find<QLabel>(onFolder, role::kStatusLine)->setText(QStringLiteral("（原来的话）"));
        onFolder.UpdateClock();
        QCOMPARE(Find<QLabel>(onFolder, role::kStatusLine)->text(), QStringLiteral("（原来的话）"));
    }

    void refusedList_showsEachRow_andExportsThemAsCsv() {
        MessageRecorder messages;
        const QString path = dir_.filePath(QStringLiteral("未能加上的积分.csv"));
        RefusedListWindow list(offline_, *store_, [&](QWidget&) { return path; });
        QVERIFY(list.Refresh());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        auto* table = Named<QTableWidget>(list, "refusedTable");
        QCOMPARE(table->rowCount(), 2);
        const QStringList first = {QStringLiteral("2026年12月13日9时5分1秒"),
                                   QStringLiteral("8880999"), QStringLiteral("50"),
                                   QStringLiteral("数据库里没有这张卡")};
        for (int column = 0; column < first.size(); ++column) {
            QCOMPARE(table->item(0, column)->text(), first[column]);
        }
        QCOMPARE(Named<QLabel>(list, "countLabel")->text(), QStringLiteral("共 2 笔"));
        for (QPushButton* button : list.findChildren<QPushButton*>()) {
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }

        QTest::mouseClick(Named<QPushButton>(list, "exportButton"), Qt::LeftButton);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(
            written.readAll(),
            QByteArray("\xEF\xBB\xBF") +
                QStringLiteral("日期,时间,卡号,积分,原因,编号\r\n"
                               "2026-12-13,09:05:01,8880999,50,数据库里没有这张卡,key-1\r\n"
                               "2026-12-13,10:00:00,8880123,20,积分超出范围，无法保存！,key-2\r\n")
                    .toUtf8());
        QCOMPARE(written.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("已导出 2 笔：") + path);
    }

    void dealtWith_leavesTheList_onlyAfterThePassword_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("dismissed");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("right") << QStringLiteral("pw") << QStringList{QStringLiteral("key-2")} << 1;
        QTest::newRow("wrong, then closed") << QStringLiteral("p") << QStringList() << 2;
    }

    // The counter's own list, by F9: read and changed off the window's thread, as every call to
    // the store is.
    void dealtWith_leavesTheList_onlyAfterThePassword() {
        QFETCH(QString, password);
        QFETCH(QStringList, dismissed);
        QFETCH(int, rowsLeft);
        QVERIFY(keppora::testing::StartUpSigningIn(*window_, QStringLiteral("pw")));
        MessageRecorder messages;
        QTest::keyClick(window_.get(), Qt::Key_F9);
        auto* list = window_->findChild<RefusedListWindow*>();
        QVERIFY(list != nullptr);
        auto* table = Named<QTableWidget>(*list, "refusedTable");
        auto* dealtWith = Named<QPushButton>(*list, "dealtWithButton");
        QVERIFY(!dealtWith->isEnabled());
        table->selectRow(1);
        QVERIFY(dealtWith->isEnabled());

        WhenModalOpens([&](QDialog& dialog) {
            keppora::testing::Commit(*Find(dialog, role::kPasswordBox), password);
            QTest::mouseClick(Find(dialog, role::kSignInButton), Qt::LeftButton);
        });
        QTest::mouseClick(dealtWith, Qt::LeftButton);

        QStringList keys;
        for (const std::string& key : offline_.dismissed) {
            keys << QString::fromStdString(key);
        }
        QCOMPARE(keys, dismissed);
        QCOMPARE(table->rowCount(), rowsLeft);
        QCOMPARE(messages.calls().size(), dismissed.isEmpty() ? 1u : 0u);  // 密码错误
        // Not dealt with: still chosen, to try again.
        QCOMPARE(dealtWith->isEnabled(), dismissed.isEmpty());
        QCOMPARE(offline_.listCallers.size(), dismissed.isEmpty() ? 1u : 3u);
        for (const std::thread::id caller : offline_.listCallers) {
            QVERIFY(caller != std::this_thread::get_id());
        }
    }

    // Closing while the kept additions are being sent waits for the batch on its way, and the
    // line says so meanwhile; the window goes once the store has ended.
    void closingWhileSending_saysSoUntilTheStoreHasEnded() {
        std::atomic<bool> batchSent = false;
        auto slow = std::make_unique<keppora::testing::SlowStore>(
            std::make_unique<keppora::FolderStore>(dir_.path().toStdString()),
            std::chrono::milliseconds(0));
        slow->ready = [&batchSent] { return batchSent.load(); };
        offline_.state = {false, 3, 0};
        MainWindow window(std::move(slow), keppora::app::TheCounterOperations(), &offline_);
        window.show();
        auto* line = Find<QLabel>(window, role::kStatusLine);
        QString duringTheEnd;
        QTimer::singleShot(0, [&] {
            struct Sent {
                std::atomic<bool>& sent;
                ~Sent() { sent = true; }
            } sent{batchSent};
            QTRY_COMPARE(line->text(),
                         QStringLiteral("正在送出本机记下的积分，送完这一批就关闭，请稍候…"));
            duringTheEnd = line->text();
            QVERIFY(window.isVisible());
            QVERIFY(QFontMetrics(line->font()).horizontalAdvance(duringTheEnd) <= line->width());
        });
        window.close();
        QCOMPARE(duringTheEnd, QStringLiteral("正在送出本机记下的积分，送完这一批就关闭，请稍候…"));
        QVERIFY(!window.isVisible());
    }

  private:
    QTemporaryDir dir_;
    keppora::FolderStore* store_ = nullptr;  // owned by the window
    keppora::testing::FakeOfflineCounter offline_;
    std::unique_ptr<MainWindow> window_;
    QLabel* statusLine_ = nullptr;
};

QTEST_MAIN(OfflineWindowTest)
#include "offline_window_test.moc"
