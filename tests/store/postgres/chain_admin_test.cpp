// The owner's side of the chain's books: checking that they balance, and naming each counter's
// shop, which the server then writes on every entry the counter makes.

#include <gtest/gtest.h>

#include <vector>

#include "platform/change_key.h"
#include "store/postgres/chain_admin.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::MakeCounterLogin;
using testing::TestDatabase;

// All entries made through Sale carry this fixed time, but the server stamps entries with its own
// clock, so the day a report uses is taken from CurrentTime instead.
const DateTime kNow{2026, 12, 13, 9, 30, 0};

// Builds an addition of points for a card; seen is the balance the counter saw when keying it, the
// empty slot is what a redemption names, and each call gets a fresh change key so two sales are
// never taken as one change.
PointsEntry Sale(const std::string& card, const std::string& seen, const std::string& points) {
    return {EntryKind::Addition, card, seen, points, {}, kNow, NewChangeKey()};
}

TEST(ChainAdminTest, booksCheck_findsACardWhoseBalanceIsNotItsEntries) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    ASSERT_TRUE(store->Enrol({"8001", "张三", "", "10", "", NewChangeKey()}).ok());
    ASSERT_TRUE(store->Enrol({"8002", "李四", "", "", "", NewChangeKey()}).ok());
    ASSERT_TRUE(store->AddPoints(Sale("8001", "10", "5")).ok());
    Result<pg::BooksCheck> check = pg::CheckBooks(store->connection());
    ASSERT_TRUE(check.ok()) << check.reason();
    EXPECT_TRUE(check->unbalanced.empty());
    EXPECT_EQ(check->cards, 2);
    // Three entries are one per enrolment (even 8002's, enrolled with no points) plus the one
    // sale; at this point card 8001 holds 10 + 5 = 15 and its entries sum to 15.
    EXPECT_EQ(check->entries, 3);

    // Only the owner (or worse) can do this; the check must see it.
    database.Value(
        "UPDATE keppora_member SET balance = balance + 1 WHERE card = '8001' "
        "RETURNING card");
    // The direct UPDATE changed the balance without adding an entry, so 8001 now holds 16 while
    // its entries still sum to 10 + 5 = 15.
    check = pg::CheckBooks(store->connection());
    ASSERT_TRUE(check.ok()) << check.reason();
    ASSERT_EQ(check->unbalanced.size(), 1u);
    EXPECT_EQ(check->unbalanced[0].card, "8001");
    EXPECT_EQ(check->unbalanced[0].balance, 16);
    EXPECT_EQ(check->unbalanced[0].entries, 15);
}

TEST(ChainAdminTest, aCountersShop_isWrittenOnEveryEntry_underItsOwnName) {
    // The counter logins are made before the test database, and a store is then opened as each of
    // them.
    MakeCounterLogin("keppora_test_till_a");
    MakeCounterLogin("keppora_test_till_b");
    TestDatabase database;
    std::unique_ptr<PgStore> owner = database.InitialisedStore();
    // A role that does not exist cannot be given a shop.
    EXPECT_EQ(pg::AddCounter(owner->connection(), "keppora_test_no_such_role", "总店").kind(),
              Failure::Refused);
    // Creates a role that is not a counter login; the IF NOT EXISTS guard lets the statement run
    // again when the role is already there.
    database.Value(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
        "'keppora_test_stranger') THEN CREATE ROLE keppora_test_stranger; END IF; END $$");
    EXPECT_EQ(pg::AddCounter(owner->connection(), "keppora_test_stranger", "总店").kind(),
              Failure::Refused)
        << "not a counter";
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_a", "总店").ok());
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_b", "西湖店").ok());
    // Naming a shop again for the same counter replaces its shop, so entries made afterwards by
    // till_b carry 东门店, not 西湖店.
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_b", "东门店").ok())
        << "a counter moves to another shop";

    PgStore tillA(database.conninfo() + " user=keppora_test_till_a");
    PgStore tillB(database.conninfo() + " user=keppora_test_till_b");
    ASSERT_TRUE(tillA.Enrol({"8001", "张三", "", "10", "", NewChangeKey()}).ok());
    ASSERT_TRUE(tillB.AddPoints(Sale("8001", "10", "5")).ok());
    // Each entry records the counter that made it and that counter's shop at the time: till_a's
    // opening under 总店, and till_b's addition under its latest shop.
    EXPECT_EQ(database.Value("SELECT string_agg(kind || ' ' || counter || ' ' || shop, ', ' "
                             "ORDER BY position) FROM keppora_entry"),
              "opening keppora_test_till_a 总店, addition keppora_test_till_b 东门店");
    // A member's shop is where it was enrolled; a later sale at another shop's counter does not
    // move it.
    EXPECT_EQ(database.Value("SELECT shop FROM keppora_member WHERE card = '8001'"), "总店");

    // A counter cannot name its own shop, nor write its entries under another counter's name.
    pg::Connection direct(database.conninfo() + " user=keppora_test_till_b");
    EXPECT_FALSE(direct.Query("SELECT keppora_add_counter('keppora_test_till_b', '总店')").ok());
    EXPECT_FALSE(direct.Query("UPDATE keppora_counter_shop SET shop = '总店'").ok());
    EXPECT_FALSE(direct.Query("SET SESSION AUTHORIZATION keppora_test_till_a").ok());
}

// 统计 for one shop: the members who joined there, the points its counters added; the whole chain
// counts everything, imported or made by a counter no shop names.
TEST(ChainAdminTest, aShopsFigures_areItsMembersAndWhatItsCountersAdded) {
    MakeCounterLogin("keppora_test_till_a");
    MakeCounterLogin("keppora_test_till_b");
    TestDatabase database;
    std::unique_ptr<PgStore> owner = database.InitialisedStore();
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_a", "总店").ok());
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_b", "西湖店").ok());
    // Both tills are opened after their shops are named, so every entry they make is stamped with
    // a shop; the owner's store has no shop.
    PgStore tillA(database.conninfo() + " user=keppora_test_till_a");
    PgStore tillB(database.conninfo() + " user=keppora_test_till_b");
    ASSERT_TRUE(tillA.Enrol({"8001", "张三", "", "10", "", NewChangeKey()}).ok());
    ASSERT_TRUE(tillB.Enrol({"8002", "李四", "", "20", "", NewChangeKey()}).ok());
    ASSERT_TRUE(tillB.AddPoints(Sale("8001", "10", "5")).ok());  // 张三 shops at 西湖店 too
    ASSERT_TRUE(tillA.AddPoints(Sale("8001", "15", "7")).ok());
    ASSERT_TRUE(owner->Enrol({"8003", "王五", "", "1", "", NewChangeKey()}).ok());
    ASSERT_TRUE(owner->AddPoints(Sale("8003", "1", "100")).ok());  // no shop

    EXPECT_EQ(tillA.ListShops().value(), (std::vector<std::string>{"总店", "西湖店"}));
    // The server stamps the entries with its own clock: they fall on today.
    const std::chrono::year_month_day day = DayOf(CurrentTime());
    // 总店 has one member (8001, enrolled by till_a); its outstanding points are that member's whole
    // balance 10 + 5 + 7 = 22, though 5 was added at 西湖店.
    const Result<ShopReport> zong = tillA.ReadReportOfShop(day, "总店");
    ASSERT_TRUE(zong.ok()) << zong.reason();
    EXPECT_EQ(zong->members, 1u);
    EXPECT_EQ(zong->outstandingPoints, 22);
    // Only till_a's addition of 7 counts here; the opening made when 8001 was enrolled is not
    // counted as a ledger entry.
    EXPECT_EQ(zong->ledgerEntries, 1u);
    EXPECT_EQ(zong->days.back().points, 7);
    const Result<ShopReport> xihu = tillA.ReadReportOfShop(day, "西湖店");
    ASSERT_TRUE(xihu.ok()) << xihu.reason();
    // 西湖店's member is 8002 with 20 points, while its day shows the 5 its counter added to 8001:
    // members go by where they joined, points by the counter that added them.
    EXPECT_EQ(xihu->members, 1u);
    EXPECT_EQ(xihu->outstandingPoints, 20);
    EXPECT_EQ(xihu->days.back().points, 5);
    const Result<ShopReport> chain = tillA.ReadReport(day);
    ASSERT_TRUE(chain.ok()) << chain.reason();
    // The chain counts all three members, including 8003 enrolled by the owner, and the additions
    // 5 + 7 + 100 = 112 in three entries.
    EXPECT_EQ(chain->members, 3u);
    EXPECT_EQ(chain->ledgerEntries, 3u);
    EXPECT_EQ(chain->days.back().points, 112);
    // A shop that no counter names gives an empty report, with zero members, rather than a
    // failure.
    EXPECT_EQ(tillA.ReadReportOfShop(day, "没有这家店")->members, 0u);
}

}  // namespace
}  // namespace keppora
