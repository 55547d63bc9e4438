// The database's waits are bounded and told in Chinese: a card another session holds, a
// statement past the server's limit, an answer held back on the link, a link gone silent. The
// server's own text goes to standard error, never into the reason a cashier reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "common/held_card.h"
#include "platform/change_key.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/stalling_proxy.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using std::chrono::milliseconds;
using testing::HeldCard;
using testing::StallingProxy;
using testing::TestDatabase;
using Clock = std::chrono::steady_clock;

// Room for a loaded machine beyond a wait, when checking that it ended.
constexpr milliseconds kSlack{2000};

// Waits short enough for a test, in the counter's proportions.
constexpr pg::Waits kShortWaits{.connect = milliseconds(1000),
                                .cardHeld = milliseconds(500),
                                .statement = milliseconds(800),
                                .answer = milliseconds(1000),
                                .deadLink = milliseconds(1000),
                                .statementRun = milliseconds(2000),
                                .settle = milliseconds(1500)};

PointsEntry Sale(const std::string& card) {
    return {EntryKind::Addition, card, "0", "1", {}, DateTime{2026, 12, 13, 9, 30, 0},
            NewChangeKey()};
}

std::unique_ptr<PgStore> StoreWithMember(const TestDatabase& database) {
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    EXPECT_TRUE(store->Enrol({"8001", "张三", "", "0", "", NewChangeKey()}).ok());
    return store;
}

// The program's Chinese words only: a server's or libpq's English would show letters.
bool HasLatinLetters(std::string_view text) {
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return true;
        }
    }
    return false;
}

milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(PgWaitsTest, aCardHeldByAnotherCounter_isToldAfterTheLockPatience_withNothingStored) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMember(database);
    HeldCard holder(database.conninfo(), "8001");
    ASSERT_TRUE(holder.holding());

    ::testing::internal::CaptureStderr();
    const Clock::time_point start = Clock::now();
    const Result<Saved> sale = store->AddPoints(Sale("8001"));
    const milliseconds took = Since(start);
    const std::string logged = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(sale.kind(), Failure::Unavailable);
    EXPECT_EQ(sale.reason(), "这张卡正在别的收银台使用。这次操作没有保存。请稍后再试。");
    EXPECT_GE(took, kLockPatience);
    EXPECT_LT(took, kLockPatience + kSlack);
    EXPECT_NE(logged.find("55P03"), std::string::npos) << logged;
    EXPECT_NE(logged.find("lock timeout"), std::string::npos) << logged;
    holder.LetGo();
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "0");
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member"), "0");
}

// The server ends the statement at its own limit before the lock's: in doubt, it is settled by
// its key, and found not stored.
TEST(PgWaitsTest, aChangePastTheServersLimit_isSettledByItsKey_andToldNotSaved) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMember(database);
    pg::Waits waits = kShortWaits;
    waits.cardHeld = milliseconds(0);  // no lock limit: the statement's comes first
    store->connection().SetWaits(waits);
    HeldCard holder(database.conninfo(), "8001");
    ASSERT_TRUE(holder.holding());

    const Clock::time_point start = Clock::now();
    const Result<Saved> sale = store->AddPoints(Sale("8001"));
    EXPECT_LT(Since(start), waits.statementRun + waits.settle + kSlack);
    EXPECT_EQ(sale.kind(), Failure::NotSaved);
    EXPECT_EQ(sale.reason(), "数据库没有及时答复。请再操作一次。");
    holder.LetGo();
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "0");
}

// The sale reaches the server and commits; its answer never comes back on that connection.
TEST(PgWaitsTest, anAnswerHeldOnTheLink_isSettledByItsKey_andToldSaved) {
    TestDatabase database;
    StoreWithMember(database);
    StallingProxy link(testing::TestServer());
    PgStore store(link.Through(database.conninfo()));
    store.connection().SetWaits(kShortWaits);
    ASSERT_TRUE(store.LookUp("8001").ok());

    link.HoldAnswers();
    const Clock::time_point start = Clock::now();
    const Result<Saved> sale = store.AddPoints(Sale("8001"));
    const milliseconds took = Since(start);
    ASSERT_TRUE(sale.ok()) << sale.reason();
    EXPECT_EQ(sale->total, "1");
    EXPECT_GE(took, kShortWaits.answer);
    EXPECT_LT(took, kShortWaits.statementRun + kShortWaits.settle + kSlack);
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "1");
}

// A counter whose start found the server out of reach checks the schema at its first call that
// reaches it, in one statement within that call's own limit: a check whose answer does not come
// ends the call within one statement's limit, the sale unsent, and the next call checks again.
TEST(PgWaitsTest, theSchemaCheckAfterAnOfflineStart_isOneStatementWithinTheCallsLimit) {
    TestDatabase database;
    StoreWithMember(database);
    StallingProxy link(testing::TestServer());
    PgStore store(link.Through(database.conninfo()));
    store.connection().SetWaits(kShortWaits);
    link.Refuse();
    EXPECT_TRUE(OutOfReach(store.Recover()));
    link.Restore();
    ASSERT_TRUE(store.connection().Query("SELECT 1").ok());  // connected, schema not checked

    link.HoldAnswers();
    const Clock::time_point start = Clock::now();
    const Result<Saved> held = store.AddPoints(Sale("8001"));
    EXPECT_LT(Since(start), kShortWaits.statementRun + kSlack);
    EXPECT_EQ(held.kind(), Failure::Unavailable);
    EXPECT_TRUE(OutOfReach(held.status())) << held.reason();
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "0");

    const std::size_t before = store.connection().statementsSent();
    ASSERT_TRUE(store.AddPoints(Sale("8001")).ok());
    EXPECT_EQ(store.connection().statementsSent() - before, 3u)
        << "the new connection's settings, the schema's check, the sale";
    const std::size_t checked = store.connection().statementsSent();
    PointsEntry next = Sale("8001");
    next.totalSeen = "1";
    ASSERT_TRUE(store.AddPoints(next).ok());
    EXPECT_EQ(store.connection().statementsSent() - checked, 1u) << "checked once";
}

// Nothing passes any more, new connections included: the change cannot be settled, and the
// cashier is told so, as the next look-up is told that the server does not answer.
TEST(PgWaitsTest, aLinkGoneSilent_endsWithinTheBound_andSaysItDoesNotKnow) {
    TestDatabase database;
    StoreWithMember(database);
    StallingProxy link(testing::TestServer());
    PgStore store(link.Through(database.conninfo()));
    store.connection().SetWaits(kShortWaits);
    ASSERT_TRUE(store.LookUp("8001").ok());

    link.Stall();
    Clock::time_point start = Clock::now();
    const Result<Saved> sale = store.AddPoints(Sale("8001"));
    EXPECT_LT(Since(start), kShortWaits.statementRun + kShortWaits.settle + kSlack);
    EXPECT_EQ(sale.kind(), Failure::InDoubt);
    EXPECT_EQ(sale.reason(),
              "数据库没有及时答复。不知道这次操作是否已经保存。"
              "请重新查询这张卡，看清积分后再操作。");

    start = Clock::now();
    const Result<CardRecord> card = store.LookUp("8001");
    EXPECT_LT(Since(start), kShortWaits.connect + kSlack);
    EXPECT_EQ(card.kind(), Failure::Unavailable);
    EXPECT_TRUE(card.reason().starts_with("无法连接数据库：服务器没有及时回应。")) << card.reason();
    EXPECT_FALSE(HasLatinLetters(card.reason())) << card.reason();
}

// A counter selling offline tries its server every few seconds: the system log hears of an
// outage once, and of the next one once more after the server was reached in between.
TEST(PgWaitsTest, aServerOutOfReachTriedAgain_isLoggedOncePerOutage) {
    TestDatabase database;
    StoreWithMember(database);
    StallingProxy link(testing::TestServer());
    PgStore store(link.Through(database.conninfo()));
    const auto loggedWhileLookingUp = [&store](int times) {
        ::testing::internal::CaptureStderr();
        for (int time = 0; time < times; ++time) {
            (void)store.LookUp("8001");
        }
        return ::testing::internal::GetCapturedStderr();
    };
    const auto linesSaying = [](const std::string& logged, std::string_view words) {
        int lines = 0;
        for (std::size_t at = logged.find(words); at != std::string::npos;
             at = logged.find(words, at + 1)) {
            ++lines;
        }
        return lines;
    };

    link.Refuse();
    EXPECT_EQ(linesSaying(loggedWhileLookingUp(3), "无法连接数据库"), 1);
    link.Restore();
    ASSERT_TRUE(store.LookUp("8001").ok());
    link.Refuse();
    EXPECT_EQ(linesSaying(loggedWhileLookingUp(2), "无法连接数据库"), 1);
}

// Text travels as UTF-8 whatever the shop's string says, so other sessions read what this one
// stored, and the server's list of sessions names the program and the computer.
TEST(PgWaitsTest, aConnection_speaksUtf8WhateverTheShopsStringSays_andNamesTheCounter) {
    TestDatabase database;
    database.InitialisedStore();
    PgStore store(database.conninfo() + " client_encoding=LATIN1");
    ASSERT_TRUE(store.Enrol({"8001", "张三", "", "0", "老顾客", NewChangeKey()}).ok());
    EXPECT_EQ(database.Value("SELECT name FROM keppora_member WHERE card = '8001'"), "张三");

    const Result<pg::Rows> session = store.connection().Query(
        "SELECT current_setting('client_encoding'), application_name FROM pg_stat_activity "
        "WHERE pid = pg_backend_pid()");
    ASSERT_TRUE(session.ok()) << session.reason();
    std::array<char, 256> host{};
    ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);
    EXPECT_EQ(session->Text(0, 0), "UTF8");
    EXPECT_EQ(session->Text(0, 1), "Keppora " + std::string(host.data()));
}

TEST(PgWaitsTest, theServersErrors_reachTheCashierInChineseOnly) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    ::testing::internal::CaptureStderr();
    const Result<pg::Rows> refused =
        store->connection().Query("SELECT keppora_no_such_function($1)", {"8001"});
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.reason(), "数据库出错了。请告诉管理员，详细原因已经写入系统日志。");
    EXPECT_NE(logged.find("42883"), std::string::npos) << logged;
    EXPECT_NE(logged.find("keppora_no_such_function"), std::string::npos) << logged;
}

}  // namespace
}  // namespace keppora
