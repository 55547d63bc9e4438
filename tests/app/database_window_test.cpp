// The counter's window on the database store: it works and speaks as on a folder, here with a
// second counter changing the card in between or holding it, or with the server far away, and
// the cashier reads the program's Chinese only, never the server's text.

#include <unistd.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <chrono>

#include "app/main_window.h"
#include "app/password_dialog.h"
#include "app/report_window.h"
#include "app/support/typist.h"
#include "app/window_test_support.h"
#include "common/held_card.h"
#include "counter/roles.h"
#include "platform/change_key.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/stalling_proxy.h"

using keppora::NewChangeKey;
using keppora::PgStore;
using keppora::app::MainWindow;
using keppora::app::PasswordDialog;
using keppora::app::ReportWindow;
using keppora::testing::Find;
using keppora::testing::MessageRecorder;
namespace role = keppora::role;

namespace {

// A message of the program's own words: the server's or libpq's English would show letters.
bool HasLatinLetters(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

class DatabaseWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        server_ = qEnvironmentVariable("KEPPORA_TEST_PG").toStdString();
        QVERIFY2(!server_.empty(), "KEPPORA_TEST_PG names no server: run through ctest");
        const std::string name = "keppora_window_" + std::to_string(getpid());
        keppora::pg::Connection admin(server_);
        QVERIFY(admin.RunScript("CREATE DATABASE " + name).ok());
        conninfo_ = server_ + " dbname=" + name;
        PgStore store(conninfo_);
        QVERIFY(store.CreateSchema().ok());
        QVERIFY(store.SetFirstPassword("pw").ok());
        QVERIFY(store.Enrol({"8880123", "张三", "139", "100", "老顾客", NewChangeKey()}).ok());
    }

    // 统计 on a chain: the shops to choose from at the top, and the figures of the one chosen.
    void report_choosesTheWholeChainOrOneShop() {
        PgStore store(conninfo_);
        keppora::pg::Connection owner(conninfo_);  // this test's login sells for 总店
        QVERIFY(owner.Query("INSERT INTO keppora_counter_shop VALUES (current_user, '总店')").ok());
        QVERIFY(store.Enrol({"8880200", "李四", "", "20", "", NewChangeKey()}).ok());
        QVERIFY(store
                    .AddPoints({keppora::EntryKind::Addition,
                                "8880200",
                                "20",
                                "5",
                                {},
                                keppora::CurrentTime(),
                                NewChangeKey()})
                    .ok());
        ReportWindow report(store, [](QWidget&, keppora::ExportKind) { return QString(); });
        QVERIFY(report.Refresh());
        report.show();
        auto* choice = report.findChild<QComboBox*>(QStringLiteral("shopChoice"));
        QVERIFY(choice->isVisible());
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->itemText(1), QStringLiteral("总店"));
        const auto members = [&] {
            return report.findChild<QLabel*>(QStringLiteral("memberCountLabel"))->text();
        };
        const QString wholeChain = members();
        choice->setCurrentIndex(1);  // the window reads that shop's figures at once
        QCOMPARE(members(), QStringLiteral("1"));
        QVERIFY(wholeChain.toInt() > 1);
        QVERIFY(report.Refresh());
        QCOMPARE(choice->currentText(), QStringLiteral("总店"));  // kept when read again
        QCOMPARE(members(), QStringLiteral("1"));
    }

    void cleanupTestCase() {
        keppora::pg::Connection admin(server_);
        (void)admin.RunScript("DROP DATABASE IF EXISTS keppora_window_" + std::to_string(getpid()) +
                              " WITH (FORCE)");
    }

    void saleThenAnotherCountersChange_isToldAsOnAFolder() {
        MainWindow window(std::make_unique<PgStore>(conninfo_),
                          keppora::app::TheCounterOperations());
        window.SetClock([] { return keppora::DateTime{2026, 12, 13, 9, 5, 3}; });
        QVERIFY(keppora::testing::StartUpSigningIn(window, QStringLiteral("pw")));
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(window, role::kCardEntryBox);
        auto* pointsToAdd = Find<QLineEdit>(window, role::kPointsToAddBox);

        cardEntry->setFocus();
        cardEntry->end(false);
        QTest::keyClicks(cardEntry, "123");
        QTest::keyClick(cardEntry, Qt::Key_Return);
        QCOMPARE(Find<QPlainTextEdit>(window, role::kHistoryBox)->toPlainText(),
                 QStringLiteral("老顾客+100积分 \n"));
        QTest::keyClicks(pointsToAdd, "50");
        QTest::keyClick(pointsToAdd, Qt::Key_Return);
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QCOMPARE(Find<QLabel>(window, role::kPointsBanner)->text(), QStringLiteral("150"));

        // The card is looked up here; another counter adds to it before this one sells.
        QTest::keyClicks(cardEntry, "123");
        QTest::keyClick(cardEntry, Qt::Key_Return);
        PgStore other(conninfo_);
        QVERIFY(other
                    .AddPoints({keppora::EntryKind::Addition,
                                "8880123",
                                "150",
                                "10",
                                {},
                                keppora::DateTime{2026, 12, 13, 9, 6, 0},
                                NewChangeKey()})
                    .ok());
        QTest::keyClicks(pointsToAdd, "5");
        QTest::keyClick(pointsToAdd, Qt::Key_Return);
        QCOMPARE(messages.calls().size(), 2u);
        QCOMPARE(QString::fromStdString(messages.calls()[1].title), QStringLiteral("错误"));
        QCOMPARE(QString::fromStdString(messages.calls()[1].text),
                 QStringLiteral("这张卡的积分刚刚变过，请重新查询后再操作。"));
        QCOMPARE(other.LookUp("8880123")->member.points, std::string("160"));
    }

    // A branch far from its server: 150 ms each way. The card, its Enter, the points and their
    // Enter, typed at 5 ms a key while the look-up waits, add exactly those points to that
    // card, once.
    void aSaleTypedAheadOverASlowLink_addsExactlyWhatWasTyped() {
        keppora::testing::StallingProxy link(server_);
        link.Delay(std::chrono::milliseconds(150));
        MainWindow window(std::make_unique<PgStore>(link.Through(conninfo_)),
                          keppora::app::TheCounterOperations());
        QVERIFY(keppora::testing::StartUpSigningIn(window, QStringLiteral("pw")));
        MessageRecorder messages;
        PgStore direct(conninfo_);
        const keppora::Result<keppora::CardRecord> before = direct.LookUp("8880123");
        QVERIFY(before.ok());
        const int roundTripsBefore = link.roundTrips();

        keppora::testing::Typist typist;
        typist.Type(QStringLiteral("123\n1500\n"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.calls().size(), 1u, 30000);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("添加积分成功！"));
        QVERIFY(link.roundTrips() >= roundTripsBefore + 2);  // the look-up's and the sale's

        const keppora::Result<keppora::CardRecord> after = direct.LookUp("8880123");
        QVERIFY(after.ok());
        QCOMPARE(std::stoi(after->member.points), std::stoi(before->member.points) + 1500);
        QVERIFY2(after->history.find("+1500积分  ") != std::string::npos, after->history.c_str());
        auto* cardEntry = Find<QLineEdit>(window, role::kCardEntryBox);
        QCOMPARE(cardEntry->text(), QStringLiteral("8880"));
        QVERIFY(Find<QLineEdit>(window, role::kPointsToAddBox)->text().isEmpty());
    }

    // Another counter is in the middle of a change on the card: once the lock's patience has
    // passed the cashier is told, and nothing is saved.
    void aSaleOnACardAnotherCounterHolds_isToldWithNothingSaved() {
        MainWindow window(std::make_unique<PgStore>(conninfo_),
                          keppora::app::TheCounterOperations());
        QVERIFY(keppora::testing::StartUpSigningIn(window, QStringLiteral("pw")));
        MessageRecorder messages;
        auto* cardEntry = Find<QLineEdit>(window, role::kCardEntryBox);
        auto* pointsToAdd = Find<QLineEdit>(window, role::kPointsToAddBox);
        cardEntry->setText(QStringLiteral("8880123"));
        QTest::keyClick(cardEntry, Qt::Key_Return);
        const QString shownTotal = Find<QLabel>(window, role::kPointsBanner)->text();
        QTest::keyClicks(pointsToAdd, "5");

        keppora::testing::HeldCard otherCounter(conninfo_, "8880123");
        QVERIFY(otherCounter.holding());
        QTest::keyClick(pointsToAdd, Qt::Key_Return);
        otherCounter.LetGo();

        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(QString::fromStdString(messages.calls()[0].text),
                 QStringLiteral("这张卡正在别的收银台使用。这次操作没有保存。请稍后再试。"));
        QCOMPARE(messages.calls()[0].title, "错误");
        QCOMPARE(PgStore(conninfo_).LookUp("8880123")->member.points, shownTotal.toStdString());
    }

    // The server out of reach: the sign-in tells why at every try, and nobody signs in.
    void databaseOutOfReach_isToldAtSignIn() {
        PgStore store("host=/nonexistent-keppora dbname=shop connect_timeout=2");
        MessageRecorder messages;
        bool signedIn = false;
        PasswordDialog dialog(store, [&] { signedIn = true; });
        dialog.show();
        keppora::testing::Commit(*Find(dialog, role::kPasswordBox), QStringLiteral("pw"));
        QTest::mouseClick(Find<QPushButton>(dialog, role::kSignInButton), Qt::LeftButton);
        QVERIFY(!signedIn);
        QCOMPARE(messages.calls().size(), 1u);
        QVERIFY2(messages.calls()[0].text.starts_with("无法连接数据库："),
                 messages.calls()[0].text.c_str());
        QVERIFY2(!HasLatinLetters(messages.calls()[0].text), messages.calls()[0].text.c_str());
        QCOMPARE(messages.calls()[0].title, "错误");
    }

    // After five wrong passwords in a row, from this counter or any other, the sign-in says
    // what happened and how long to wait, and the right password waits too.
    void manyWrongPasswords_theSignInTellsHowLongToWait() {
        PgStore store(conninfo_);
        MessageRecorder messages;
        bool signedIn = false;
        PasswordDialog dialog(store, [&] { signedIn = true; });
        dialog.show();
        for (const QString& typed :
             {QStringLiteral("猜1"), QStringLiteral("猜2"), QStringLiteral("猜3"),
              QStringLiteral("猜4"), QStringLiteral("猜5"), QStringLiteral("pw")}) {
            keppora::testing::Commit(*Find(dialog, role::kPasswordBox), typed);
            QTest::mouseClick(Find<QPushButton>(dialog, role::kSignInButton), Qt::LeftButton);
        }
        QVERIFY(!signedIn);
        QCOMPARE(messages.calls().size(), 6u);
        QCOMPARE(messages.calls()[4].text, "密码错误");
        const QString told = QString::fromStdString(messages.calls()[5].text);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^这台收银台输错管理密码的次数太多，"
                                              "为了防止有人猜密码，暂时不能登录：请 [1-6]?[0-9] "
                                              "秒后再试。$"))
                .match(told)
                .hasMatch(),
            qPrintable(told));
        QCOMPARE(messages.calls()[5].title, "错误");
    }

  private:
    std::string server_;
    std::string conninfo_;
};

QTEST_MAIN(DatabaseWindowTest)
#include "database_window_test.moc"
