// The administrator password in the database, against a real server: nothing longer than the
// 72 bytes bcrypt reads, a cheap hash made costlier at the next sign-in, wrong passwords counted
// per login (a check is answered only once it is counted for good) until that login's checks stop
// for a while, a record of them for the owner, and the counters' role reaching none of it but
// through the functions.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "store/password_length.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::TestDatabase;

std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// 店 is three bytes in UTF-8: 24 of them are all that bcrypt reads of the two longer ones.
const std::string kAllBcryptReads = Repeated("店", 24);
const std::string kSetLong = kAllBcryptReads + "正确的结尾";
const std::string kOtherLong = kAllBcryptReads + "完全不同";

// A database whose schema is at its first version, with the password set as that version set
// it (bcrypt of cost 6, of however many bytes), upgraded by the owner.
void FirstVersionWithPassword(const TestDatabase& database, const std::string& password) {
    pg::Connection connection(database.conninfo());
    ASSERT_TRUE(testing::CreateOlderSchema(connection, pg::Migrations().first(1)).ok());
    const Result<pg::Rows> set =
        connection.Query("SELECT public.keppora_set_first_password($1)", {password});
    ASSERT_TRUE(set.ok()) << set.reason();
    ASSERT_EQ(set->Text(0, 0), "t");
    const Status upgraded = pg::UpgradeSchema(connection);
    ASSERT_TRUE(upgraded.ok()) << upgraded.reason();
}

// Told to wait for the wrong passwords of its own login.
bool TellsToWait(const Result<bool>& checked) {
    return checked.kind() == Failure::Unavailable &&
           checked.reason().starts_with("这台收银台输错管理密码的次数太多") &&
           checked.reason().ends_with(" 秒后再试。");
}

bool TellsBusy(const Result<bool>& checked) {
    return checked.kind() == Failure::Unavailable &&
           checked.reason() == "这台收银台正在另一个窗口验证管理密码，请稍后再试。";
}

TEST(PgPasswordTest, longerThanBcryptReads_isRefusedWhenSet_andSignsInForNoOther) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    const Status refused = store->SetFirstPassword(kSetLong);
    EXPECT_EQ(refused.kind(), Failure::Refused);
    EXPECT_EQ(refused.reason(), kPasswordTooLongMessage);
    pg::Connection direct(database.conninfo());
    EXPECT_FALSE(direct.Query("SELECT keppora_set_first_password($1)", {kSetLong}).ok());
    EXPECT_FALSE(store->HasPassword().value());

    ASSERT_TRUE(store->SetFirstPassword(kAllBcryptReads).ok());
    EXPECT_TRUE(store->PasswordMatches(kAllBcryptReads).value());
    EXPECT_FALSE(store->PasswordMatches(kSetLong).value());
    EXPECT_FALSE(store->PasswordMatches(kOtherLong).value());
}

// Set before the limit, a long password's hash is that of its first 72 bytes: neither long
// password signs in any more, only those 72 bytes.
TEST(PgPasswordTest, longPasswordHashedBeforeTheLimit_neitherLongOneSignsIn) {
    TestDatabase database;
    FirstVersionWithPassword(database, kSetLong);
    PgStore store(database.conninfo());
    EXPECT_FALSE(store.PasswordMatches(kOtherLong).value());
    EXPECT_FALSE(store.PasswordMatches(kSetLong).value());
    EXPECT_TRUE(store.PasswordMatches(kAllBcryptReads).value());
}

TEST(PgPasswordTest, cheapHashMadeBefore_keepsWorking_andIsMadeCostlierAtTheNextSignIn) {
    TestDatabase database;
    FirstVersionWithPassword(database, "店长");
    PgStore store(database.conninfo());
    ASSERT_TRUE(store.HasPassword().value());
    const std::string cheap = database.Value("SELECT hash FROM keppora_password");
    ASSERT_TRUE(cheap.starts_with("$2a$06$")) << cheap;

    EXPECT_FALSE(store.PasswordMatches("店").value());
    EXPECT_EQ(database.Value("SELECT hash FROM keppora_password"), cheap);
    EXPECT_TRUE(store.PasswordMatches("店长").value());
    const std::string costly = database.Value("SELECT hash FROM keppora_password");
    EXPECT_TRUE(costly.starts_with("$2a$11$")) << costly;
    EXPECT_TRUE(store.PasswordMatches("店长").value());
    EXPECT_FALSE(store.PasswordMatches("店").value());
}

// A database with the password 店长, checks stopping after 5 wrong ones in a row for a pause
// of 2 seconds, and a cheap hash so that the tries stay well within the pause.
class PasswordThrottleTest : public ::testing::Test {
  protected:
    static constexpr std::chrono::seconds kPause{2};

    void SetUp() override {
        store_ = database_.InitialisedStore();
        database_.Value(
            "UPDATE keppora_password_setting SET failure_pause = $1::interval, "
            "hash_cost = 4 RETURNING 1",
            {std::to_string(kPause.count()) + " seconds"});
        ASSERT_TRUE(store_->SetFirstPassword("店长").ok());
    }

    PgStore Counter(const std::string& name) const {
        return PgStore(database_.conninfo() + " application_name=" + name);
    }

    TestDatabase database_;
    std::unique_ptr<PgStore> store_;
};

// Every computer that signs in with one login is that login's: its wrong passwords count together.
TEST_F(PasswordThrottleTest, wrongPasswordsOfALogin_fromAnyComputer_stopItsChecksForThePause) {
    PgStore counterA = Counter("counter-a");
    PgStore counterB = Counter("counter-b");
    for (int i = 0; i < 5; ++i) {
        const Result<bool> wrong =
            (i % 2 ? counterB : counterA).PasswordMatches("猜" + std::to_string(i));
        ASSERT_TRUE(wrong.ok()) << i << wrong.reason();
        EXPECT_FALSE(*wrong) << i;
    }
    EXPECT_TRUE(TellsToWait(counterB.PasswordMatches("猜5")));
    EXPECT_TRUE(TellsToWait(counterA.PasswordMatches("店长")));
    EXPECT_TRUE(TellsToWait(store_->PasswordMatches("店长")));

    std::this_thread::sleep_for(kPause);
    EXPECT_TRUE(counterB.PasswordMatches("店长").value());
    // Each wrong password checked, and none refused unchecked.
    EXPECT_EQ(database_.Value("SELECT string_agg(application || ' ' || login_role, ', ' "
                              "ORDER BY at) FROM keppora_password_failure"),
              "counter-a postgres, counter-b postgres, counter-a postgres, counter-b postgres, "
              "counter-a postgres");
}

// The wrong passwords count within the pause whatever comes between: a right one typed among
// them does not wipe them out.
TEST_F(PasswordThrottleTest, wrongPasswordsCountWithinThePause_aRightOneBetweenThemToo) {
    for (const char* typed : {"猜1", "猜2", "店长", "猜3", "猜4", "猜5"}) {
        const Result<bool> checked = store_->PasswordMatches(typed);
        ASSERT_TRUE(checked.ok()) << typed << ": " << checked.reason();
        EXPECT_EQ(*checked, std::string_view(typed) == "店长") << typed;
    }
    EXPECT_TRUE(TellsToWait(store_->PasswordMatches("店长")));
    std::this_thread::sleep_for(kPause);
    EXPECT_TRUE(store_->PasswordMatches("店长").value());
}

// A check is answered only once it is committed, and so counted for good: checking inside a
// transaction and rolling it back tells nothing, and wins no guesses.
TEST_F(PasswordThrottleTest, aCheckInATransaction_isNotAnswered_untilCommitted) {
    pg::Connection guesser(database_.conninfo());
    for (const char* typed : {"猜", "店长"}) {
        ASSERT_TRUE(guesser.Begin().ok());
        const Result<pg::Rows> attempt = guesser.QueryInTransaction(
            "SELECT answer, attempt FROM keppora_try_password($1)", {typed});
        ASSERT_TRUE(attempt.ok()) << attempt.reason();
        EXPECT_EQ(attempt->Text(0, 0), "checked");
        const Result<pg::Rows> answer = guesser.QueryInTransaction(
            "SELECT keppora_password_answer($1::bigint)", {attempt->Text(0, 1)});
        ASSERT_TRUE(answer.ok()) << answer.reason();
        EXPECT_EQ(answer->Text(0, 0), "unknown") << typed;
        guesser.Rollback();
        EXPECT_EQ(
            database_.Value("SELECT keppora_password_answer($1::bigint)", {attempt->Text(0, 1)}),
            "unknown")
            << typed;
    }
    // Committed, it is answered, once and again.
    const Result<pg::Rows> attempt =
        guesser.Query("SELECT attempt FROM keppora_try_password($1)", {"猜"});
    ASSERT_TRUE(attempt.ok()) << attempt.reason();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(
            database_.Value("SELECT keppora_password_answer($1::bigint)", {attempt->Text(0, 0)}),
            "wrong");
    }
}

// Checks of one login from many connections at once take their turns, or are told the login is
// busy: no more are checked than allowed.
TEST(PgPasswordTest, manyConnectionsGuessingAtOnce_getNoMoreChecksThanAllowed) {
    constexpr int kConnections = 10;
    TestDatabase database;
    ASSERT_TRUE(database.InitialisedStore()->SetFirstPassword("店长").ok());
    std::vector<std::unique_ptr<PgStore>> guessers;
    for (int i = 0; i < kConnections; ++i) {
        guessers.push_back(std::make_unique<PgStore>(database.conninfo()));
        ASSERT_TRUE(guessers.back()->HasPassword().ok());  // connected, schema checked
    }
    std::atomic<int> ready = 0;
    std::atomic<int> checked = 0;
    std::atomic<int> toldToWait = 0;
    std::atomic<int> busy = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kConnections; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < kConnections) {
                std::this_thread::yield();
            }
            const Result<bool> guess =
                guessers[static_cast<std::size_t>(i)]->PasswordMatches("猜" + std::to_string(i));
            if (guess.ok() && !*guess) {
                ++checked;
            } else if (TellsToWait(guess)) {
                ++toldToWait;
            } else if (TellsBusy(guess)) {
                ++busy;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_LE(checked, 5);
    EXPECT_GE(checked, 1);
    EXPECT_EQ(checked + toldToWait + busy, kConnections);
}

// The counters' role checks and sets the password through the functions, is recorded by its
// login name, and reaches neither the hash, the records, the setting nor the count directly.
TEST(PgPasswordTest, counterRole_reachesThePasswordOnlyThroughTheFunctions) {
    testing::MakeCounterRole();
    TestDatabase database;
    database.InitialisedStore();
    PgStore counter(database.conninfo() + " user=keppora_counter application_name=counter-2");
    ASSERT_TRUE(counter.SetFirstPassword("店长").ok());
    EXPECT_FALSE(counter.PasswordMatches("猜").value());
    EXPECT_TRUE(counter.PasswordMatches("店长").value());
    EXPECT_EQ(database.Value("SELECT string_agg(login_role || ' ' || application, ', ') FROM "
                             "keppora_password_failure"),
              "keppora_counter counter-2");

    pg::Connection direct(database.conninfo() + " user=keppora_counter");
    for (const char* sql : {
             "SELECT hash FROM keppora_password",
             "UPDATE keppora_password SET hash = ''",
             "SELECT count(*) FROM keppora_password_failure",
             "SELECT right_password FROM keppora_password_attempt",
             "DELETE FROM keppora_password_attempt",
             "INSERT INTO keppora_password_attempt (login_role, application, right_password) "
             "VALUES ('', '', false)",
             "SELECT failures_allowed FROM keppora_password_setting",
             "UPDATE keppora_password_setting SET failures_allowed = 1000000",
         }) {
        EXPECT_FALSE(direct.Query(sql).ok()) << sql;
    }
    // These are all it may run of the password.
    EXPECT_EQ(database.Value("SELECT string_agg(proname, ' ' ORDER BY proname) FROM pg_proc "
                             "WHERE proname LIKE 'keppora%password%' AND "
                             "has_function_privilege('keppora_counter', oid, 'EXECUTE')"),
              "keppora_has_password keppora_password_answer keppora_password_stamp "
              "keppora_set_first_password keppora_try_password");
}

}  // namespace
}  // namespace keppora
