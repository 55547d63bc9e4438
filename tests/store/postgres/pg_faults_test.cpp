// The database backend under real faults: two processes on one card, a connection cut before
// and after the commit, and the server stopped and started under a running store.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "common/held_card.h"
#include "platform/change_key.h"
#include "platform/numbers.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::HeldCard;
using testing::TestDatabase;

const DateTime kNow{2026, 12, 13, 9, 30, 0};

PointsEntry Addition(std::string seen, std::string key = NewChangeKey()) {
    return {EntryKind::Addition, "8001", std::move(seen), "1", {}, kNow, std::move(key)};
}

std::unique_ptr<PgStore> StoreWithMember(const TestDatabase& database) {
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    EXPECT_TRUE(store->Enrol({"8001", "张三", "", "0", "", NewChangeKey()}).ok());
    return store;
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

// A cashier adding one point at a time, looking the card up again whenever another counter
// changed it meanwhile, as the counter tells a cashier to. The exit code is the additions lost.
int AddOneByOne(const std::string& conninfo, int additions) {
    PgStore store(conninfo);
    int added = 0;
    for (int attempt = 0; added < additions && attempt < additions * 50; ++attempt) {
        const Result<CardRecord> card = store.LookUp("8001");
        if (!card.ok()) {
            continue;
        }
        const std::string seen = card->member.points;
        const Result<Saved> saved = store.AddPoints(Addition(seen));
        if (saved.ok()) {
            ++added;
        } else if (saved.kind() != Failure::ChangedSince) {
            return 100;  // any other failure is a fault here
        }
    }
    return additions - added;
}

// The card is new: both processes start its history and its row at once.
TEST(PgFaultsTest, twoProcessesAddingToOneCard_loseNoUpdate) {
    TestDatabase database;
    database.InitialisedStore();
    constexpr int kEach = 40;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(AddOneByOne(database.conninfo(), kEach));
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member WHERE card = '8001'"),
              std::to_string(2 * kEach));
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"),
              std::to_string(2 * kEach));
    EXPECT_EQ(
        database.Value("SELECT count(*) FROM keppora_entry WHERE in_history AND typed IS NULL "
                       "AND kind = 'addition' AND points = 1"),
        std::to_string(2 * kEach));
    EXPECT_EQ(database.Value("SELECT placeholder FROM keppora_member WHERE card = '8001'"), "t");
}

// Replaces the connection's socket with one whose other end is closed: the answer that was on
// its way is lost, as when the network drops.
void CutSocket(PGconn* connection) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_GE(dup2(pair[0], PQsocket(connection)), 0);
    close(pair[0]);
    close(pair[1]);
}

TEST(PgFaultsTest, answerLostAfterTheCommit_isToldSaved_andNeverStoredTwice) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMember(database);
    const PointsEntry sale = Addition("0");
    store->connection().SetAfterSend([&, cut = false](PGconn* connection) mutable {
        if (!std::exchange(cut, true)) {  // the sale's own statement, not the question after
            EXPECT_TRUE(Eventually(database, "SELECT count(*) FROM keppora_entry WHERE key = $1",
                                   {sale.key}, "1"));
            CutSocket(connection);
        }
    });
    const Result<Saved> saved = store->AddPoints(sale);
    store->connection().SetAfterSend(nullptr);
    ASSERT_TRUE(saved.ok()) << saved.reason();
    EXPECT_EQ(saved->total, "1");

    const Result<Saved> again = store->AddPoints(sale);  // the cashier presses 加分 again
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member"), "1");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "1");
}

TEST(PgFaultsTest, connectionKilledBeforeTheCommit_isToldNotSaved_andCanBeDoneAgain) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMember(database);
    HeldCard holder(database.conninfo(), "8001");
    ASSERT_TRUE(holder.holding());
    const PointsEntry sale = Addition("0");
    store->connection().SetAfterSend([&, killed = false](PGconn* connection) mutable {
        if (std::exchange(killed, true)) {
            return;
        }
        const std::string pid = std::to_string(PQbackendPID(connection));
        EXPECT_TRUE(Eventually(database,
                               "SELECT wait_event_type FROM pg_stat_activity WHERE pid = $1", {pid},
                               "Lock"));
        EXPECT_EQ(database.Value("SELECT pg_terminate_backend($1)", {pid}), "t");
    });
    const Result<Saved> killed = store->AddPoints(sale);
    store->connection().SetAfterSend(nullptr);
    EXPECT_EQ(killed.kind(), Failure::NotSaved) << killed.reason();
    holder.LetGo();

    const Result<Saved> again = store->AddPoints(sale);
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(again->total, "1");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "1");
}

// The network drops while the sale waits on the server: the server has not noticed, and would
// store the sale once the card is free, after the cashier was told it was not saved.
TEST(PgFaultsTest, connectionCutWhileTheServerStillRunsTheChange_isToldNotSaved_andStaysSo) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = StoreWithMember(database);
    HeldCard holder(database.conninfo(), "8001");
    ASSERT_TRUE(holder.holding());
    std::string serverProcess;
    store->connection().SetAfterSend([&, cut = false](PGconn* connection) mutable {
        if (std::exchange(cut, true)) {
            return;
        }
        serverProcess = std::to_string(PQbackendPID(connection));
        EXPECT_TRUE(Eventually(database,
                               "SELECT wait_event_type FROM pg_stat_activity WHERE pid = $1",
                               {serverProcess}, "Lock"));
        CutSocket(connection);
    });
    const Result<Saved> cut = store->AddPoints(Addition("0"));
    store->connection().SetAfterSend(nullptr);
    EXPECT_EQ(cut.kind(), Failure::NotSaved) << cut.reason();
    holder.LetGo();
    // Once the process that ran the change is gone, nothing can store it any more.
    EXPECT_TRUE(Eventually(database, "SELECT count(*) FROM pg_stat_activity WHERE pid = $1",
                           {serverProcess}, "0"));
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "0");
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member"), "0");
}

// A server of the test's own, since it is stopped while the store runs.
class OwnServer {
  public:
    OwnServer() : folder_("/tmp/keppora-pg-own-" + std::to_string(getpid())) {
        EXPECT_EQ(Script("start"), 0);
    }
    ~OwnServer() { Script("stop"); }
    int Script(const std::string& action) const {
        const std::string command = std::string("bash ") + KEPPORA_PG_SERVER_SCRIPT + " " + action +
                                    " " + folder_ + " >/dev/null";
        return std::system(command.c_str());
    }
    std::string conninfo() const { return "host=" + folder_ + " user=postgres dbname=postgres"; }

  private:
    std::string folder_;
};

TEST(PgFaultsTest, serverStoppedAndStartedAgain_saysSoAndWorksAgainWithoutRestart) {
    OwnServer server;
    PgStore store(server.conninfo());
    ASSERT_TRUE(store.CreateSchema().ok());
    ASSERT_TRUE(store.Enrol({"8001", "张三", "", "0", "", NewChangeKey()}).ok());

    ASSERT_EQ(server.Script("pause"), 0);
    const Result<Saved> away = store.AddPoints(Addition("0"));
    EXPECT_EQ(away.kind(), Failure::Unavailable);
    EXPECT_TRUE(away.reason().starts_with("无法连接数据库：")) << away.reason();
    EXPECT_EQ(store.LookUp("8001").kind(), Failure::Unavailable);

    ASSERT_EQ(server.Script("resume"), 0);
    const Result<Saved> back = store.AddPoints(Addition("0"));
    ASSERT_TRUE(back.ok()) << back.reason();
    EXPECT_EQ(store.LookUp("8001")->member.points, "1");
}

TEST(PgFaultsTest, aServerThatIsNotThere_isUnavailableWithTheReason) {
    PgStore store("host=/nonexistent-keppora dbname=shop connect_timeout=2");
    const Result<CardRecord> card = store.LookUp("8001");
    EXPECT_EQ(card.kind(), Failure::Unavailable);
    EXPECT_TRUE(card.reason().starts_with("无法连接数据库：")) << card.reason();
    EXPECT_GT(card.reason().size(), std::string_view("无法连接数据库：").size());
}

}  // namespace
}  // namespace keppora
