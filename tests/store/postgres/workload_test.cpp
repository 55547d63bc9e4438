// Several counters at once, each a process of its own with its own connection and login role,
// on a few cards: look-ups, sales, redemptions, take-backs and enrolments, looking a card up
// again after "changed since" as a cashier does, additions sent without a total seen, and
// changes sent again with their key. Afterwards the books balance, every change a counter was
// told was saved is stored once with what it changed, and every refused one is absent.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "platform/numbers.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::TempFolder;
using testing::TestDatabase;

constexpr int kCounters = 4;
constexpr int kStepsEach = 80;
constexpr int kTriesAfterChangedSince = 5;
const std::vector<std::string> kMembers = {"8001", "8002", "8003"};
const std::vector<std::string> kNewCards = {"9001", "9002"};  // enrolled by whoever is first
constexpr int kOpening = 100;

std::string CounterRole(int counter) {
    return "keppora_test_counter_" + std::to_string(counter);
}

// One cashier at one counter, writing what the store told it, one line each:
// "saved KEY CARD CHANGE" for a change told saved, with what it added to the card's balance, or
// "refused KEY" for one told not saved. A failure of any other kind ends it with a "fault" line.
class Cashier {
  public:
    Cashier(const std::string& conninfo, unsigned seed, std::ostream& told)
        : store_(conninfo), random_(seed), told_(told) {}

    bool Work(int steps) {
        for (int step = 0; step < steps && !fault_; ++step) {
            const std::string& card = Pick(kMembers);
            switch (Between(0, 9)) {
                case 0:
                    LookUp(card);
                    break;
                case 1:
                case 2:
                case 3:
                    Sale(card, std::to_string(Between(-20, 100)));
                    break;
                case 4:
                    Redemption(card);
                    break;
                case 5:
                    TakeBack(card);
                    break;
                case 6:
                    Enrol(Pick(kNewCards));
                    break;
                case 7:
                    AdditionUnseen(Between(0, 3) == 0 ? "9999" : card);
                    break;
                default:
                    SendAgain();
                    break;
            }
        }
        return !fault_;
    }

  private:
    struct Change {
        std::string card;
        std::string key;
        int added = 0;
    };

    int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    const std::string& Pick(const std::vector<std::string>& from) {
        return from[static_cast<std::size_t>(Between(0, static_cast<int>(from.size()) - 1))];
    }

    void Fault(const std::string& what, const Status& status) {
        told_ << "fault " << what << ": " << status.reason() << "\n";
        fault_ = true;
    }

    std::optional<std::string> LookUp(const std::string& card) {
        const Result<CardRecord> found = store_.LookUp(card);
        if (!found.ok()) {
            Fault("look-up of " + card, found.status());
            return std::nullopt;
        }
        return found->member.points;
    }

    // Tells the store's answer; true when the cashier should look the card up and try again.
    bool Told(const Result<Saved>& saved, const Change& change,
              std::initializer_list<Failure> may) {
        if (saved.ok()) {
            told_ << "saved " << change.key << " " << change.card << " " << change.added << "\n";
            return false;
        }
        if (std::find(may.begin(), may.end(), saved.kind()) == may.end()) {
            Fault("change of " + change.card, saved.status());
            return false;
        }
        told_ << "refused " << change.key << "\n";
        return saved.kind() == Failure::ChangedSince;
    }

    // A points entry made from the total a look-up showed, tried again with a new key after each
    // "changed since", as the cashier presses again once the card is looked up anew.
    void PointsChange(const std::string& card, EntryKind kind, const std::string& points, int added,
                      std::initializer_list<Failure> may) {
        for (int attempt = 0; attempt < kTriesAfterChangedSince && !fault_; ++attempt) {
            const std::optional<std::string> seen = LookUp(card);
            if (!seen) {
                return;
            }
            PointsEntry entry{kind,
                              card,
                              *seen,
                              points,
                              kind == EntryKind::Redemption ? "毛巾" : "",
                              DateTime{2026, 12, 13, 9, 0, attempt},
                              NewChangeKey()};
            const Change change{card, entry.key, added};
            const Result<Saved> saved =
                kind == EntryKind::Addition ? store_.AddPoints(entry) : store_.RedeemPoints(entry);
            if (saved.ok()) {
                lastOnCard_[card] = change;
                sent_ = {entry, saved->total};
            }
            if (!Told(saved, change, may)) {
                return;
            }
        }
    }

    void Sale(const std::string& card, const std::string& points) {
        PointsChange(card, EntryKind::Addition, points, ToInteger(points).value,
                     {Failure::ChangedSince, Failure::Refused});
    }

    void Redemption(const std::string& card) {
        const int cost = Between(0, 150);
        PointsChange(card, EntryKind::Redemption, std::to_string(cost), -cost,
                     {Failure::ChangedSince, Failure::Refused});
    }

    // The cashier's F8: this counter's last change of the card, once.
    void TakeBack(const std::string& card) {
        const auto last = lastOnCard_.find(card);
        if (last == lastOnCard_.end()) {
            return;
        }
        const std::optional<std::string> seen = LookUp(card);
        if (!seen) {
            return;
        }
        const TakeBackEntry entry{card, last->second.key, *seen, DateTime{2026, 12, 13, 10, 0, 0},
                                  NewChangeKey()};
        const Change change{card, entry.key, -last->second.added};
        const Result<Saved> saved = store_.TakeBack(entry);
        Told(saved, change, {Failure::ChangedSince, Failure::Refused});
        lastOnCard_.erase(last);
    }

    void Enrol(const std::string& card) {
        if (!LookUp(card)) {
            return;
        }
        const int opening = Between(0, 50);
        const Enrolment enrolment{card, "顾客", "", std::to_string(opening), "", NewChangeKey()};
        Told(store_.Enrol(enrolment), {card, enrolment.key, opening}, {Failure::Taken});
    }

    // An addition kept while the counter was offline: sent without the total seen.
    void AdditionUnseen(const std::string& card) {
        const int points = Between(1, 30);
        PointsEntry entry{EntryKind::Addition,    card, std::nullopt,
                          std::to_string(points), "",   DateTime{2026, 12, 13, 11, 0, 0},
                          NewChangeKey()};
        const Result<Saved> saved = store_.AddPoints(entry);
        Told(saved, {card, entry.key, points}, {Failure::Refused});
        if (saved.ok()) {
            lastOnCard_[card] = {card, entry.key, points};
            sent_ = {entry, saved->total};
        }
    }

    // The last change told saved, sent again with its key as after a lost answer: answered with
    // the total it left, and not stored again.
    void SendAgain() {
        if (!sent_) {
            return;
        }
        const auto& [entry, total] = *sent_;
        const Result<Saved> again = entry.kind == EntryKind::Addition ? store_.AddPoints(entry)
                                                                      : store_.RedeemPoints(entry);
        if (!again.ok()) {
            Fault("change sent again", again.status());
        } else if (again->total != total) {
            Fault("change sent again", Status::Fail("told " + again->total + ", not " + total));
        }
    }

    PgStore store_;
    std::mt19937 random_;
    std::ostream& told_;
    bool fault_ = false;
    std::map<std::string, Change> lastOnCard_;
    std::optional<std::pair<PointsEntry, std::string>> sent_;
};

// The keys as one array parameter.
std::string KeyArray(const std::vector<std::string>& keys) {
    std::string array = "{";
    for (const std::string& key : keys) {
        array += (array.size() > 1 ? "," : "") + key;
    }
    return array + "}";
}

TEST(WorkloadTest, severalCountersAtOnce_storeEachChangeToldSavedOnce_andNoneToldRefused) {
    for (int counter = 0; counter < kCounters; ++counter) {
        testing::MakeCounterLogin(CounterRole(counter));
    }
    TestDatabase database;
    std::map<std::string, long long> expected;  // each card's balance, from what was told saved
    {
        std::unique_ptr<PgStore> owner = database.InitialisedStore();
        for (const std::string& card : kMembers) {
            const Result<Saved> enrolled = owner->Enrol(
                {card, "会员" + card, "", std::to_string(kOpening), "", NewChangeKey()});
            ASSERT_TRUE(enrolled.ok()) << enrolled.reason();
            expected[card] = kOpening;
        }
    }
    const unsigned seed = std::random_device()();
    TempFolder out;
    std::vector<pid_t> children;
    for (int counter = 0; counter < kCounters; ++counter) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::ofstream told(out.File(std::to_string(counter)));
            Cashier cashier(database.conninfo() + " user=" + CounterRole(counter),
                            seed + static_cast<unsigned>(counter), told);
            const bool worked = cashier.Work(kStepsEach);
            told.close();
            _exit(worked && told ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << seed;
    }

    std::vector<std::string> saved;
    std::vector<std::string> refused;
    for (int counter = 0; counter < kCounters; ++counter) {
        std::ifstream told(out.File(std::to_string(counter)));
        std::vector<std::string> savedHere;
        for (std::string line; std::getline(told, line);) {
            std::istringstream words(line);
            std::string word, key, card;
            long long added = 0;
            words >> word >> key;
            if (word == "saved") {
                words >> card >> added;
                savedHere.push_back(key);
                expected[card] += added;
            } else if (word == "refused") {
                refused.push_back(key);
            } else {
                ADD_FAILURE() << "counter " << counter << ": " << line << " (seed " << seed << ")";
            }
        }
        // Each counter's changes carry its own login, whatever the others did meanwhile.
        EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE counter = $1 AND "
                                 "key = ANY($2::uuid[])",
                                 {CounterRole(counter), KeyArray(savedHere)}),
                  std::to_string(savedHere.size()));
        saved.insert(saved.end(), savedHere.begin(), savedHere.end());
    }
    ASSERT_GT(saved.size(), static_cast<std::size_t>(kCounters * kStepsEach / 4));
    ASSERT_FALSE(refused.empty()) << "no change was refused: the refusals went untested";

    // Keys are unique in the entries: every change told saved is there once, and nothing else
    // was stored but the members' openings.
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE key = ANY($1::uuid[])",
                             {KeyArray(saved)}),
              std::to_string(saved.size()));
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry"),
              std::to_string(saved.size() + kMembers.size()));
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE key = ANY($1::uuid[])",
                             {KeyArray(refused)}),
              "0");
    for (const auto& [card, balance] : expected) {
        EXPECT_EQ(database.Value("SELECT balance FROM keppora_member WHERE card = $1", {card}),
                  std::to_string(balance))
            << card << " (seed " << seed << ")";
    }
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_check_books()"), "0");
}

// A look-up of a card another counter is enrolling that moment waits for the enrolment, and
// leaves the history it started as it is: no placeholder in front of it.
TEST(WorkloadTest, aLookUpWhileAnotherCounterEnrolsTheCard_keepsTheHistoryTheEnrolmentStarted) {
    TestDatabase database;
    database.InitialisedStore();
    pg::Connection enrolling(database.conninfo());
    ASSERT_TRUE(enrolling.Begin().ok());
    ASSERT_TRUE(
        enrolling
            .QueryInTransaction("SELECT keppora_enrol($1::uuid, '8009', '张三', '', '5', '老顾客')",
                                {NewChangeKey()})
            .ok());
    std::optional<Result<CardRecord>> looked;
    std::thread lookUp([&] { looked = PgStore(database.conninfo()).LookUp("8009"); });
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waiting = database.Value(
                      "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                      "current_database() AND wait_event_type = 'Lock'") == "1";
    }
    EXPECT_TRUE(waiting) << "the look-up never waited for the enrolment";
    ASSERT_TRUE(enrolling.Commit().ok());
    lookUp.join();
    ASSERT_TRUE(looked && looked->ok());

    const Result<CardRecord> after = PgStore(database.conninfo()).LookUp("8009");
    ASSERT_TRUE(after.ok()) << after.reason();
    EXPECT_EQ(after->member.name, "张三");
    EXPECT_EQ(after->history, "老顾客+5积分 \r\n");
}

}  // namespace
}  // namespace keppora
