// The owner's side of the chain's books: checking that they balance, and naming each counter's
// shop, which the server then writes on every entry the counter makes.

#include <gtest/gtest.h>

#include "platform/change_key.h"
#include "store/postgres/chain_admin.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::MakeCounterLogin;
using testing::TestDatabase;

const DateTime kNow{2026, 12, 13, 9, 30, 0};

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
    EXPECT_EQ(check->entries, 3);

    // Only the owner (or worse) can do this; the check must see it.
    database.Value(
        "UPDATE keppora_member SET balance = balance + 1 WHERE card = '8001' "
        "RETURNING card");
    check = pg::CheckBooks(store->connection());
    ASSERT_TRUE(check.ok()) << check.reason();
    ASSERT_EQ(check->unbalanced.size(), 1u);
    EXPECT_EQ(check->unbalanced[0].card, "8001");
    EXPECT_EQ(check->unbalanced[0].balance, 16);
    EXPECT_EQ(check->unbalanced[0].entries, 15);
}

TEST(ChainAdminTest, aCountersShop_isWrittenOnEveryEntry_underItsOwnName) {
    MakeCounterLogin("keppora_test_till_a");
    MakeCounterLogin("keppora_test_till_b");
    TestDatabase database;
    std::unique_ptr<PgStore> owner = database.InitialisedStore();
    EXPECT_EQ(pg::AddCounter(owner->connection(), "keppora_test_no_such_role", "总店").kind(),
              Failure::Refused);
    database.Value(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
        "'keppora_test_stranger') THEN CREATE ROLE keppora_test_stranger; END IF; END $$");
    EXPECT_EQ(pg::AddCounter(owner->connection(), "keppora_test_stranger", "总店").kind(),
              Failure::Refused)
        << "not a counter";
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_a", "总店").ok());
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_b", "西湖店").ok());
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_b", "东门店").ok())
        << "a counter moves to another shop";

    PgStore tillA(database.conninfo() + " user=keppora_test_till_a");
    PgStore tillB(database.conninfo() + " user=keppora_test_till_b");
    ASSERT_TRUE(tillA.Enrol({"8001", "张三", "", "10", "", NewChangeKey()}).ok());
    ASSERT_TRUE(tillB.AddPoints(Sale("8001", "10", "5")).ok());
    EXPECT_EQ(database.Value("SELECT string_agg(kind || ' ' || counter || ' ' || shop, ', ' "
                             "ORDER BY position) FROM keppora_entry"),
              "opening keppora_test_till_a 总店, addition keppora_test_till_b 东门店");
    EXPECT_EQ(database.Value("SELECT shop FROM keppora_member WHERE card = '8001'"), "总店");

    // A counter cannot name its own shop, nor write its entries under another counter's name.
    pg::Connection direct(database.conninfo() + " user=keppora_test_till_b");
    EXPECT_FALSE(direct.Query("SELECT keppora_add_counter('keppora_test_till_b', '总店')").ok());
    EXPECT_FALSE(direct.Query("UPDATE keppora_counter_shop SET shop = '总店'").ok());
    EXPECT_FALSE(direct.Query("SET SESSION AUTHORIZATION keppora_test_till_a").ok());
}

}  // namespace
}  // namespace keppora
