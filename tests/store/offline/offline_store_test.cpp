// A counter on the real throwaway server through a link of the tests' own that can refuse, cut
// and restore the connection: what it keeps while the server is out of reach reaches the server
// once, whatever breaks and whenever, and the books balance after.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/held_card.h"
#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "store/book_entry.h"
#include "store/data_folder.h"
#include "store/offline/offline_store.h"
#include "store/offline/record_lines.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/stalling_proxy.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using std::chrono::milliseconds;
using testing::HeldCard;
using testing::StallingProxy;
using testing::TempFolder;
using testing::TestDatabase;
using testing::WriteBytes;

// Short waits, so that a lost link is found within a test's patience.
constexpr pg::Waits kShortWaits{.connect = milliseconds(1000),
                                .cardHeld = milliseconds(2000),
                                .statement = milliseconds(3000),
                                .answer = milliseconds(4000),
                                .deadLink = milliseconds(1000),
                                .statementRun = milliseconds(6000),
                                .settle = milliseconds(1500)};

constexpr milliseconds kRound{20000};  // a sender's round, at most

PointsEntry Addition(const std::string& card, const std::string& points) {
    return {EntryKind::Addition, card, std::nullopt, points, {}, CurrentTime(), NewChangeKey()};
}

bool Yes(const Result<bool>& answer) {
    return answer.ok() && *answer;
}
bool No(const Result<bool>& answer) {
    return answer.ok() && !*answer;
}

// Waits, at most `bound`, until `holds` is true; false when the bound came first.
template <typename Condition>
bool Eventually(Condition holds, milliseconds bound = milliseconds(20000)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

class OfflineStoreTest : public ::testing::Test {
  protected:
    OfflineStoreTest() {
        std::unique_ptr<PgStore> owner = database_.InitialisedStore();
        for (const char* card : {"8001", "8002"}) {
            EXPECT_TRUE(owner->Enrol({card, "张三", "13800000000", "10", "", NewChangeKey()}).ok());
        }
        EXPECT_TRUE(owner->SetFirstPassword("店长").ok());
    }

    std::string Through() const { return link_.Through(database_.conninfo()); }

    // A counter on the folder, on the server through the link; its sender's store is noted.
    std::unique_ptr<OfflineStore> Counter() {
        const std::string conninfo = Through();
        return std::make_unique<OfflineStore>(
            std::make_unique<PgStore>(conninfo, kShortWaits),
            [this, conninfo] {
                auto sender = std::make_unique<PgStore>(conninfo, kShortWaits);
                sender_ = sender.get();
                return sender;
            },
            folder_.path());
    }

    // Runs the sender until nothing waits; false when it could not within the bound.
    static bool SendAll(OfflineStore& counter) {
        const auto until = std::chrono::steady_clock::now() + milliseconds(60000);
        while (std::chrono::steady_clock::now() < until) {
            const OfflineState state = counter.State();
            if (!state.offline && state.waiting == 0) {
                return true;
            }
            if (!counter.RunSenderRound(kRound)) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(10));  // another copy may be sending
        }
        return false;
    }

    // Keeps additions of one point with the link down, each answered as kept: to the card
    // given, or else to both in turn.
    static std::vector<std::string> KeepOffline(OfflineStore& counter, int count,
                                                const std::string& card = "") {
        std::vector<std::string> keys;
        for (int i = 0; i < count; ++i) {
            const std::string to = !card.empty() ? card : i % 2 == 0 ? "8001" : "8002";
            const PointsEntry entry = Addition(to, "1");
            const Result<Saved> kept = counter.AddPoints(entry);
            EXPECT_TRUE(kept.ok() && kept->kept) << (kept.ok() ? "saved" : kept.reason());
            keys.push_back(entry.key);
        }
        return keys;
    }

    // How many of the keys the server holds an entry for.
    std::string Stored(const std::vector<std::string>& keys) const {
        std::string array = "{";
        for (const std::string& key : keys) {
            array += (array.size() > 1 ? "," : "") + key;
        }
        return database_.Value("SELECT count(*) FROM keppora_entry WHERE key = ANY($1::uuid[])",
                               {array + "}"});
    }

    // Every addition stored once: the cards' balances are their openings and the entries the
    // server holds, each counted once, and the books check finds nothing.
    void ExpectEachOnce(const std::vector<std::string>& keys) const {
        EXPECT_EQ(Stored(keys), std::to_string(keys.size()));
        EXPECT_EQ(database_.Value("SELECT sum(balance) FROM keppora_member"),
                  std::to_string(20 + keys.size()));
        EXPECT_EQ(database_.Value("SELECT count(*) FROM keppora_check_books()"), "0");
    }

    TestDatabase database_;
    StallingProxy link_{testing::TestServer()};
    TempFolder folder_;
    std::atomic<PgStore*> sender_ = nullptr;
};

TEST_F(OfflineStoreTest, linkDownBeforeASale_keepsTheAddition_refusesWhatNeedsTheServer_sendsOnce) {
    std::unique_ptr<OfflineStore> counter = Counter();
    ASSERT_TRUE(counter->Recover().ok());
    ASSERT_TRUE(counter->LookUp("8001").ok());
    ASSERT_TRUE(Yes(counter->PasswordMatches("店长")));

    link_.Refuse();
    const PointsEntry sale = Addition("8001", "50");
    const Result<Saved> kept = counter->AddPoints(sale);
    ASSERT_TRUE(kept.ok()) << kept.reason();
    EXPECT_TRUE(kept->kept);
    EXPECT_TRUE(counter->State().offline);
    EXPECT_EQ(counter->State().waiting, 1u);

    // The card as last seen, marked; one never seen, its number alone.
    const Result<CardRecord> seen = counter->LookUp("8001");
    ASSERT_TRUE(seen.ok()) << seen.reason();
    ASSERT_TRUE(seen->lastSeen.has_value());
    EXPECT_EQ(seen->member.name, "张三");
    EXPECT_EQ(seen->member.points, "10");
    const Result<CardRecord> unknown = counter->LookUp("8002");
    ASSERT_TRUE(unknown.ok()) << unknown.reason();
    EXPECT_TRUE(unknown->lastSeen.has_value());
    EXPECT_TRUE(unknown->member.name.empty());

    // What needs the card's balance, or whether the card is taken, is refused with the reason.
    PointsEntry redemption = Addition("8001", "5");
    redemption.kind = EntryKind::Redemption;
    redemption.item = "毛巾";
    const Result<Saved> redeemed = counter->RedeemPoints(redemption);
    EXPECT_EQ(redeemed.kind(), Failure::Unavailable);
    EXPECT_NE(redeemed.reason().find("离线时不能兑换"), std::string::npos) << redeemed.reason();
    const Result<Saved> enrolled = counter->Enrol({"8003", "李四", "", "0", "", NewChangeKey()});
    EXPECT_EQ(enrolled.kind(), Failure::Unavailable);
    EXPECT_EQ(counter->OpenMemberSearch().kind(), Failure::Unavailable);

    // Signing in against the hash kept at the last sign-in online.
    EXPECT_TRUE(Yes(counter->HasPassword()));
    EXPECT_TRUE(Yes(counter->PasswordMatches("店长")));
    EXPECT_TRUE(No(counter->PasswordMatches("店员")));
    EXPECT_EQ(Stored({sale.key}), "0");

    link_.Restore();
    ASSERT_TRUE(SendAll(*counter));
    EXPECT_EQ(Stored({sale.key}), "1");
    EXPECT_EQ(database_.Value("SELECT balance FROM keppora_member WHERE card = '8001'"), "60");
    EXPECT_EQ(database_.Value("SELECT count(*) FROM keppora_check_books()"), "0");
    // Online again: the look-up is the server's.
    const Result<CardRecord> back = counter->LookUp("8001");
    ASSERT_TRUE(back.ok()) << back.reason();
    EXPECT_FALSE(back->lastSeen.has_value());
    EXPECT_EQ(back->member.points, "60");
}

// Points are taken off only where the server checks the balance: offline, an addition of nought
// or less is refused, saying why, and nothing is kept.
TEST_F(OfflineStoreTest, offline_anAdditionOfNoughtOrLess_isRefusedSayingWhy) {
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    for (const char* points : {"-100", "0", " -1"}) {
        const Result<Saved> refused = counter->AddPoints(Addition("8001", points));
        EXPECT_EQ(refused.kind(), Failure::Refused) << points;
        EXPECT_NE(refused.reason().find("离线时只能加正数的积分"), std::string::npos)
            << refused.reason();
    }
    EXPECT_EQ(counter->State().waiting, 0u);
    const Result<Saved> kept = counter->AddPoints(Addition("8001", "100"));
    ASSERT_TRUE(kept.ok()) << kept.reason();
    EXPECT_TRUE(kept->kept);
}

// Signing in offline is throttled as the server throttles, by the limit the server gave with the
// password's stamp at the last sign-in online; the count is kept in the counter's folder, so a
// restart does not reset it.
TEST_F(OfflineStoreTest, offlineSignIn_isThrottledAsTheServerThrottles_acrossARestart) {
    database_.Value("UPDATE keppora_password_setting SET failures_allowed = 3 RETURNING 1");
    {
        std::unique_ptr<OfflineStore> online = Counter();
        ASSERT_TRUE(Yes(online->PasswordMatches("店长")));
    }
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    for (const char* wrong : {"猜1", "猜2", "猜3"}) {
        EXPECT_TRUE(No(counter->PasswordMatches(wrong))) << wrong;
    }
    const Result<bool> waits = counter->PasswordMatches("店长");
    EXPECT_EQ(waits.kind(), Failure::Unavailable);
    EXPECT_NE(waits.reason().find("离线时输错管理密码的次数太多"), std::string::npos)
        << waits.reason();
    counter = Counter();
    EXPECT_EQ(counter->PasswordMatches("店长").kind(), Failure::Unavailable) << "after a restart";
}

// The password changed on the server: the sender's probe finds the stamp changed and drops the
// hash kept here, so the old password signs in nowhere, not even offline.
TEST_F(OfflineStoreTest, aPasswordChangedOnTheServer_isForgottenHere_atTheSendersProbe) {
    std::unique_ptr<OfflineStore> counter = Counter();
    ASSERT_TRUE(Yes(counter->PasswordMatches("店长")));
    database_.Value("DELETE FROM keppora_password RETURNING 1");
    database_.Value("SELECT keppora_set_first_password('新店长')");

    link_.Refuse();
    ASSERT_TRUE(counter->LookUp("8001").ok());
    ASSERT_TRUE(counter->State().offline);
    link_.Restore();
    ASSERT_TRUE(counter->RunSenderRound(kRound));
    EXPECT_FALSE(counter->State().offline);

    link_.Refuse();
    std::unique_ptr<OfflineStore> restarted = Counter();
    const Result<bool> old = restarted->PasswordMatches("店长");
    EXPECT_EQ(old.kind(), Failure::Unavailable);
    EXPECT_NE(old.reason().find("管理密码后来改过了"), std::string::npos) << old.reason();
}

// A line planted in the queue, whose checksum holds but whose key is no UUID or whose time is no
// time, is set aside and listed with why, and never sent; a good addition planted after it is sent
// at the first round.
TEST_F(OfflineStoreTest, aPlantedNonsenseLine_isSetAsideAndListed_andHoldsBackNothing) {
    const std::string good = NewChangeKey();
    const std::string now = DatabaseTime(CurrentTime());
    WriteBytes(folder_.File(kQueueFileName),
               RecordLine({"kept", "not-a-key", "8001", "5", now, "0"}) +
                   RecordLine({"kept", NewChangeKey(), "8001", "5", "2026-13-45 00:00:00", "0"}) +
                   RecordLine({"kept", NewChangeKey(), "8001", "-500", now, "0"}) +
                   RecordLine({"kept", good, "8002", "5", now, "0"}));
    std::unique_ptr<OfflineStore> counter = Counter();
    EXPECT_EQ(counter->State().refused, 3u);
    EXPECT_EQ(counter->State().waiting, 1u);
    ASSERT_TRUE(counter->RunSenderRound(kRound));
    EXPECT_EQ(Stored({good}), "1");
    EXPECT_EQ(counter->State().waiting, 0u);
    EXPECT_EQ(counter->State().stuck, 0u);
    const Result<std::vector<RefusedAddition>> refused = counter->Refused();
    ASSERT_TRUE(refused.ok()) << refused.reason();
    ASSERT_EQ(refused->size(), 3u);
    for (const RefusedAddition& line : *refused) {
        EXPECT_NE(line.reason.find("不会送出"), std::string::npos) << line.reason;
    }
    EXPECT_EQ(database_.Value("SELECT balance FROM keppora_member WHERE card = '8001'"), "10");
    EXPECT_EQ(database_.Value("SELECT balance FROM keppora_member WHERE card = '8002'"), "15");
}

// A batch the server refuses as a whole is halved until the addition to blame is found: it alone
// is listed, with the server's words, and every other addition is stored. While the server fails
// each addition for a fault of its own, what waits is counted on the status line as stuck, until
// it takes them. Both faults are the server's, planted as triggers by its owner: one that fails
// every entry (a full disk, say), one whose assertion no function catches, on one addition.
TEST_F(OfflineStoreTest, aBatchRefusedWhole_isHalvedToTheAdditionToBlame_andAFaultIsToldAsStuck) {
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    std::vector<std::string> keys = KeepOffline(*counter, 20);
    const PointsEntry poisoned = Addition("8002", "13");
    ASSERT_TRUE(counter->AddPoints(poisoned).ok());
    for (const std::string& key : KeepOffline(*counter, 10)) {
        keys.push_back(key);
    }
    pg::Connection owner(database_.conninfo());
    ASSERT_TRUE(owner
                    .RunScript(R"sql(
        CREATE FUNCTION keppora.keppora_test_full_disk() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN RAISE EXCEPTION 'no space left' USING ERRCODE = 'disk_full'; END $$;
        CREATE TRIGGER keppora_test_full_disk BEFORE INSERT ON keppora.keppora_entry
            FOR EACH ROW EXECUTE FUNCTION keppora.keppora_test_full_disk();
        CREATE FUNCTION keppora.keppora_test_thirteen() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN ASSERT NEW.points <> 13, 'no thirteen'; RETURN NEW; END $$;
        CREATE TRIGGER keppora_test_thirteen BEFORE INSERT ON keppora.keppora_entry
            FOR EACH ROW EXECUTE FUNCTION keppora.keppora_test_thirteen();
        )sql")
                    .ok());

    link_.Restore();
    ASSERT_TRUE(counter->RunSenderRound(kRound));
    EXPECT_FALSE(counter->State().offline);
    EXPECT_EQ(counter->State().stuck, 31u);
    EXPECT_EQ(counter->State().refused, 0u);
    EXPECT_EQ(Stored(keys), "0");

    ASSERT_TRUE(owner.Query("DROP TRIGGER keppora_test_full_disk ON keppora.keppora_entry").ok());
    ASSERT_TRUE(SendAll(*counter));
    EXPECT_EQ(counter->State().stuck, 0u);
    EXPECT_EQ(counter->State().refused, 1u);
    const Result<std::vector<RefusedAddition>> refused = counter->Refused();
    ASSERT_TRUE(refused.ok()) << refused.reason();
    ASSERT_EQ(refused->size(), 1u);
    EXPECT_EQ((*refused)[0].key, poisoned.key);
    ExpectEachOnce(keys);
}

TEST_F(OfflineStoreTest, aCounterThatNeverSignedInOnline_cannotSignInOffline) {
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    EXPECT_EQ(counter->HasPassword().kind(), Failure::Unavailable);
    const Result<bool> matches = counter->PasswordMatches("店长");
    EXPECT_EQ(matches.kind(), Failure::Unavailable);
    EXPECT_NE(matches.reason().find("还没有在连上数据库的时候登录过"), std::string::npos)
        << matches.reason();
}

// A card the chain does not know: the addition is kept, refused when sent, and listed with the
// server's reason until a manager deals with it, never sent again.
TEST_F(OfflineStoreTest, anAdditionTheServerRefuses_staysListedWithItsReasonUntilDismissed) {
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    const PointsEntry unknown = Addition("9999", "30");
    const std::vector<std::string> keys = KeepOffline(*counter, 3);
    ASSERT_TRUE(counter->AddPoints(unknown).ok());

    link_.Restore();
    ASSERT_TRUE(SendAll(*counter));
    ExpectEachOnce(keys);
    EXPECT_EQ(counter->State().refused, 1u);
    const Result<std::vector<RefusedAddition>> refused = counter->Refused();
    ASSERT_TRUE(refused.ok()) << refused.reason();
    ASSERT_EQ(refused->size(), 1u);
    EXPECT_EQ((*refused)[0].key, unknown.key);
    EXPECT_EQ((*refused)[0].card, "9999");
    EXPECT_EQ((*refused)[0].points, "30");
    EXPECT_EQ((*refused)[0].reason, "没有这张卡：请先查询卡号，确认后再加积分。");

    // Listed after a restart too, and gone once dealt with.
    counter = Counter();
    EXPECT_EQ(counter->State().refused, 1u);
    ASSERT_TRUE(counter->Dismiss(unknown.key).ok());
    EXPECT_EQ(counter->State().refused, 0u);
    EXPECT_TRUE(counter->Refused()->empty());
    EXPECT_TRUE(Counter()->Refused()->empty());
    EXPECT_EQ(Stored({unknown.key}), "0");
}

// What the link lets through of the sale's request before it is cut: whole messages of the
// protocol (the statement, its parameters, its description, running it, its end) and bytes of
// the next one.
struct CutPoint {
    int messages;
    std::size_t bytes;
};

class CutSaleTest : public OfflineStoreTest, public ::testing::WithParamInterface<CutPoint> {};

TEST_P(CutSaleTest, aSaleCutPartWay_isKeptInDoubt_andStoredOnceWhenTheLinkIsBack) {
    std::unique_ptr<OfflineStore> counter = Counter();
    ASSERT_TRUE(counter->LookUp("8001").ok());

    link_.CutAfter(GetParam().messages, GetParam().bytes);
    const PointsEntry sale = Addition("8001", "7");
    const Result<Saved> kept = counter->AddPoints(sale);
    ASSERT_TRUE(kept.ok()) << kept.reason();
    EXPECT_TRUE(kept->kept);
    EXPECT_EQ(link_.cutAfterTheirPart(), 1);
    EXPECT_TRUE(counter->State().offline);

    link_.Restore();
    ASSERT_TRUE(SendAll(*counter));
    EXPECT_EQ(Stored({sale.key}), "1");
    EXPECT_EQ(database_.Value("SELECT balance FROM keppora_member WHERE card = '8001'"), "17");
    EXPECT_EQ(database_.Value("SELECT count(*) FROM keppora_check_books()"), "0");
}

INSTANTIATE_TEST_SUITE_P(EveryPartOfTheRequest, CutSaleTest,
                         ::testing::Values(CutPoint{0, 0}, CutPoint{0, 3}, CutPoint{1, 0},
                                           CutPoint{1, 12}, CutPoint{2, 0}, CutPoint{2, 20},
                                           CutPoint{3, 0}, CutPoint{3, 6}, CutPoint{4, 0},
                                           CutPoint{4, 2}, CutPoint{5, 0}),
                         [](const ::testing::TestParamInfo<CutPoint>& info) {
                             return std::to_string(info.param.messages) + "Messages" +
                                    std::to_string(info.param.bytes) + "Bytes";
                         });

// A card another counter holds stops the second batch on the server; the link is cut then, the
// first batch stored and the second's answer lost, and restored: what was stored is found by its
// key, the rest sent.
TEST_F(OfflineStoreTest, theLinkCutWhileTheQueueIsSent_andRestored_sendsEachOnce) {
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    std::vector<std::string> keys = KeepOffline(*counter, 250, "8002");
    for (const std::string& key : KeepOffline(*counter, 350)) {
        keys.push_back(key);
    }

    HeldCard holder(database_.conninfo(), "8001");
    ASSERT_TRUE(holder.holding());
    link_.Restore();
    // The first batch, all on the card not held, is stored; the second waits for the card.
    (void)counter->RunSenderRound(milliseconds(0));  // wakes the sender, waits for nothing
    ASSERT_TRUE(Eventually([&] {
        return database_.Value(
                   "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                   "'Lock' AND datname = current_database()") != "0";
    }));
    link_.Refuse();
    holder.LetGo();
    ASSERT_TRUE(Eventually([&] { return counter->State().offline; }));

    link_.Restore();
    ASSERT_TRUE(SendAll(*counter));
    ExpectEachOnce(keys);
}

TEST_F(OfflineStoreTest, aQueueOf1000_isSentAfterTheLinkReturns_inABatchPerRoundTrip) {
    link_.Refuse();
    std::unique_ptr<OfflineStore> counter = Counter();
    const std::vector<std::string> keys = KeepOffline(*counter, 1000);
    EXPECT_EQ(counter->State().waiting, 1000u);

    link_.Restore();
    ASSERT_TRUE(SendAll(*counter));
    ExpectEachOnce(keys);
    // Four batches, the probe and the schema's check: nowhere near a statement for each.
    ASSERT_NE(sender_.load(), nullptr);
    EXPECT_LE(sender_.load()->connection().statementsSent(), 8u);
}

// A child process runs a counter on the folder; the test kills it at a chosen moment.
class KilledCounterTest : public OfflineStoreTest {
  protected:
    ~KilledCounterTest() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }

    template <typename Run>
    void Start(Run run) {
        ASSERT_EQ(pipe(pipe_), 0);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            close(pipe_[0]);
            run(pipe_[1]);
            _exit(0);
        }
        close(pipe_[1]);
    }

    // Reads one line the child wrote; empty when it ended first.
    std::string ReadLine() const {
        std::string line;
        char c = 0;
        while (read(pipe_[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    void Kill() {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
        close(pipe_[0]);
    }

    pid_t child_ = -1;
    int pipe_[2] = {-1, -1};
};

TEST_F(KilledCounterTest, killedWhileKeepingOffline_theNextStartSendsEveryToldAdditionOnce) {
    link_.Refuse();
    Start([this](int told) {
        std::unique_ptr<OfflineStore> counter = Counter();
        for (;;) {
            const PointsEntry entry = Addition("8001", "1");
            if (const Result<Saved> kept = counter->AddPoints(entry); kept.ok() && kept->kept) {
                const std::string line = entry.key + "\n";
                (void)!write(told, line.data(), line.size());
            }
        }
    });
    std::vector<std::string> told;
    while (told.size() < 40) {
        const std::string key = ReadLine();
        ASSERT_FALSE(key.empty());
        told.push_back(key);
    }
    Kill();  // wherever it was: keeping the next one, writing it, or telling it

    link_.Restore();
    std::unique_ptr<OfflineStore> counter = Counter();
    ASSERT_TRUE(SendAll(*counter));
    EXPECT_EQ(Stored(told), std::to_string(told.size()));
    // Whatever it kept past the last one told is stored once too: the card's balance is its
    // entries.
    const std::string entries =
        database_.Value("SELECT count(*) FROM keppora_entry WHERE kind = 'addition'");
    EXPECT_GE(std::stoul(entries), told.size());
    EXPECT_EQ(database_.Value("SELECT balance FROM keppora_member WHERE card = '8001'"),
              std::to_string(10 + std::stoul(entries)));
    EXPECT_EQ(database_.Value("SELECT count(*) FROM keppora_check_books()"), "0");
}

// The server has committed the batch, its answer is held on the link, and the child is killed
// before it could mark the queue: the next start finds each by its key.
TEST_F(KilledCounterTest, killedBetweenTheServersCommitAndTheQueuesMark_storesEachOnce) {
    std::vector<std::string> keys;
    {
        link_.Refuse();
        std::unique_ptr<OfflineStore> counter = Counter();
        keys = KeepOffline(*counter, 10);
    }
    link_.Restore();
    HeldCard holder(database_.conninfo(), "8001");
    ASSERT_TRUE(holder.holding());
    const std::string conninfo = Through();
    Start([this, conninfo](int) {
        // Its sender sends the queue at once, on the link.
        OfflineStore counter(
            std::make_unique<PgStore>(conninfo),
            [conninfo] { return std::make_unique<PgStore>(conninfo); }, folder_.path());
        pause();
    });
    ASSERT_TRUE(Eventually([&] {
        return database_.Value(
                   "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                   "'Lock' AND datname = current_database()") != "0";
    }));
    link_.HoldAnswers();
    holder.LetGo();
    ASSERT_TRUE(Eventually([&] { return Stored(keys) == "10"; }));
    Kill();

    std::unique_ptr<OfflineStore> counter = Counter();
    EXPECT_EQ(counter->State().waiting, 10u);
    ASSERT_TRUE(SendAll(*counter));
    ExpectEachOnce(keys);
}

// Two copies of the program on one folder, both sending: the queue is sent by one of them, once.
TEST_F(KilledCounterTest, twoCopiesOnOneFolder_sendTheQueueOnce) {
    std::vector<std::string> keys;
    {
        link_.Refuse();
        std::unique_ptr<OfflineStore> counter = Counter();
        keys = KeepOffline(*counter, 300);
    }
    link_.Restore();
    {
        pg::Connection owner(database_.conninfo());
        ASSERT_TRUE(owner
                        .RunScript("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET "
                                   "track_functions = ''pl''', current_database()); END $$")
                        .ok());
    }

    std::vector<pid_t> copies;
    for (int copy = 0; copy < 2; ++copy) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool sent = false;
            {
                std::unique_ptr<OfflineStore> counter = Counter();
                sent = SendAll(*counter);
            }
            _exit(sent ? 0 : 1);
        }
        copies.push_back(child);
    }
    for (const pid_t child : copies) {
        int status = -1;
        ASSERT_TRUE(Eventually([&] { return waitpid(child, &status, WNOHANG) == child; },
                               milliseconds(60000)));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ExpectEachOnce(keys);
    // Two batches, sent by one copy alone: the server counts the calls of each session as it
    // ends.
    ASSERT_TRUE(Eventually([&] {
        return database_.Value(
                   "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                   "current_database() AND pid <> pg_backend_pid()") == "0";
    }));
    EXPECT_TRUE(Eventually([&] {
        return database_.Value(
                   "SELECT sum(calls) FROM pg_stat_user_functions "
                   "WHERE funcname = 'keppora_add_kept'") == "2";
    }))
        << database_.Value(
               "SELECT sum(calls) FROM pg_stat_user_functions "
               "WHERE funcname = 'keppora_add_kept'");
}

}  // namespace
}  // namespace keppora
