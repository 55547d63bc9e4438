// Additions kept while the server was out of reach, sent later in one batch: in order, each once
// by its key, a refusal answered for its entry alone, one round trip, and a batch whose answer
// was lost settled by its keys.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/held_card.h"
#include "platform/change_key.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::HeldCard;
using testing::TestDatabase;

PointsEntry Kept(std::string card, std::string points, int second = 0) {
    return {EntryKind::Addition,
            std::move(card),
            std::nullopt,
            std::move(points),
            {},
            DateTime{2026, 12, 13, 9, 30, second},
            NewChangeKey()};
}

std::unique_ptr<PgStore> StoreWithMembers(const TestDatabase& database,
                                          const pg::Waits& waits = pg::kCounterWaits) {
    std::unique_ptr<PgStore> store = database.InitialisedStore(waits);
    for (const char* card : {"8001", "8002"}) {
        EXPECT_TRUE(store->Enrol({card, "张三", "", "0", "", NewChangeKey()}).ok());
    }
    return store;
}

std::string Described(const Result<Saved>& answer) {
    return answer.ok() ? "saved " + answer->total : answer.reason();
}

std::vector<std::string> Described(const std::vector<Result<Saved>>& answers) {
    std::vector<std::string> described;
    for (const Result<Saved>& answer : answers) {
        described.push_back(Described(answer));
    }
    return described;
}

void ExpectBooksBalance(const TestDatabase& database) {
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_check_books()"), "0");
}

TEST(KeptPointsTest, aBatch_addsEachInOrderOnceByItsKey_andAnswersARefusalForItsEntryAlone) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMembers(database);
    const std::vector<PointsEntry> batch = {Kept("8001", "5", 1),          Kept("9999", "1", 2),
                                            Kept("8001", " 07", 3),        Kept("8001", "abc", 4),
                                            Kept("8002", "2147483647", 5), Kept("8002", "1", 6)};
    const std::size_t before = store->connection().statementsSent();
    const Result<std::vector<Result<Saved>>> answers = store->AddKeptPoints(batch);
    ASSERT_TRUE(answers.ok()) << answers.reason();
    EXPECT_EQ(store->connection().statementsSent() - before, 1u);
    EXPECT_EQ(Described(*answers),
              (std::vector<std::string>{"saved 5", "没有这张卡：请先查询卡号，确认后再加积分。",
                                        "saved 12", "积分只能填写整数哦~", "saved 2147483647",
                                        "积分超出范围，无法保存！"}));
    EXPECT_EQ((*answers)[1].kind(), Failure::Refused);
    // The entries in the order made, with the points as typed and the time stamped.
    EXPECT_EQ(database.Value("SELECT string_agg(coalesce(typed, points::text) || '@' || "
                             "to_char(made, 'SS'), ',' ORDER BY position) FROM keppora_entry "
                             "WHERE kind = 'addition'"),
              "5@01, 07@03,2147483647@05");

    // Sent again, as after a lost answer: each is found by its key, none stored twice.
    const Result<std::vector<Result<Saved>>> again = store->AddKeptPoints(batch);
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(Described(*again)[0], "saved 5");
    EXPECT_EQ(Described(*again)[2], "saved 12");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE kind = 'addition'"), "3");
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member WHERE card = '8001'"), "12");
    ExpectBooksBalance(database);
}

TEST(KeptPointsTest, anEntryWithANul_isRefusedAlone_andTheRestAreSent) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMembers(database);
    const Result<std::vector<Result<Saved>>> answers =
        store->AddKeptPoints({Kept("8001", std::string("1\0", 2)), Kept("8001", "2")});
    ASSERT_TRUE(answers.ok()) << answers.reason();
    EXPECT_EQ((*answers)[0].kind(), Failure::Refused);
    EXPECT_EQ(Described((*answers)[1]), "saved 2");
}

// Replaces the connection's socket with one whose other end is closed: the answer on its way is
// lost, as when the network drops.
void CutSocket(PGconn* connection) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_GE(dup2(pair[0], PQsocket(connection)), 0);
    close(pair[0]);
    close(pair[1]);
}

// Waits, for at most five seconds, until the query on the test database gives `expected`.
bool Eventually(const TestDatabase& database, const std::string& sql,
                const pg::Parameters& parameters, const std::string& expected) {
    for (int i = 0; i < 500; ++i) {
        if (database.Value(sql, parameters) == expected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(KeptPointsTest, aBatchWhoseAnswerWasLostAfterItsCommit_isSettledByItsKeys_notSentAgain) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMembers(database);
    const std::vector<PointsEntry> batch = {Kept("8001", "5"), Kept("8002", "7"),
                                            Kept("8001", "1")};
    std::string keys = "{";
    for (const PointsEntry& entry : batch) {
        keys += (keys.size() > 1 ? "," : "") + entry.key;
    }
    keys += "}";
    store->connection().SetAfterSend([&, cut = false](PGconn* connection) mutable {
        if (!std::exchange(cut, true)) {
            EXPECT_TRUE(Eventually(database,
                                   "SELECT count(*) FROM keppora_entry WHERE key = ANY($1::uuid[])",
                                   {keys}, "3"));
            CutSocket(connection);
        }
    });
    const Result<std::vector<Result<Saved>>> answers = store->AddKeptPoints(batch);
    store->connection().SetAfterSend(nullptr);
    ASSERT_TRUE(answers.ok()) << answers.reason();
    EXPECT_EQ(Described(*answers), (std::vector<std::string>{"saved 5", "saved 7", "saved 6"}));
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE kind = 'addition'"), "3");
    ExpectBooksBalance(database);
}

// Another counter holds a card past the lock's patience: the batch stores what came before it,
// and answers the rest as not sent, to be sent again, within the statement's limit.
TEST(KeptPointsTest, aCardHeldByAnotherCounter_endsTheBatchThere_andWhatCameBeforeIsStored) {
    TestDatabase database;
    pg::Waits waits = pg::kCounterWaits;
    waits.cardHeld = std::chrono::milliseconds(300);
    std::unique_ptr<PgStore> store = StoreWithMembers(database, waits);
    store->connection().SetWaits(waits);
    HeldCard holder(database.conninfo(), "8002");
    ASSERT_TRUE(holder.holding());
    const Result<std::vector<Result<Saved>>> answers =
        store->AddKeptPoints({Kept("8001", "5"), Kept("8002", "7"), Kept("8001", "1")});
    ASSERT_TRUE(answers.ok()) << answers.reason();
    EXPECT_EQ(Described((*answers)[0]), "saved 5");
    EXPECT_EQ((*answers)[1].kind(), Failure::Unavailable);
    EXPECT_EQ((*answers)[2].kind(), Failure::Unavailable);
    holder.LetGo();
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE kind = 'addition'"), "1");
    ExpectBooksBalance(database);
}

}  // namespace
}  // namespace keppora
