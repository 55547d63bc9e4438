// The queue of kept additions as a file: whole lines only, each flushed, read back in order by
// the next start, a crash's cut line cut off, a damaged line set aside and listed, compacted once
// nothing in it is live, shared by several copies of the program.

#include "store/offline/queue_log.h"

#include <gtest/gtest.h>
#ifndef _WIN32  // other processes, forked
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "platform/clock.h"
#include "platform/file_calls.h"
#include "platform/numbers.h"
#include "store/book_entry.h"
#include "store/data_folder.h"
#include "store/offline/record_lines.h"

namespace keppora {
namespace {

using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

KeptAddition Addition(int n, bool inDoubt = false) {
    return {NewChangeKey(), "800" + std::to_string(n), std::to_string(n + 1),
            DateTime{2026, 12, 13, 9, 30, n % 60}, inDoubt};
}

// Each addition in full, to compare.
std::vector<std::string> Described(const std::vector<KeptAddition>& additions) {
    std::vector<std::string> described;
    for (const KeptAddition& addition : additions) {
        described.push_back(addition.key + " " + addition.card + " " + addition.points + " " +
                            DatabaseTime(addition.time) + (addition.inDoubt ? " in doubt" : ""));
    }
    return described;
}

std::vector<std::string> KeysOf(const std::vector<KeptAddition>& additions) {
    std::vector<std::string> keys;
    for (const KeptAddition& addition : additions) {
        keys.push_back(addition.key);
    }
    return keys;
}

class QueueLogTest : public ::testing::Test {
  protected:
    std::string QueuePath() const { return folder_.File(kQueueFileName); }

    // The log as the next start reads it.
    QueueLog Reopened() const {
        Result<QueueLog> log = QueueLog::Open(folder_.path());
        if (!log.ok()) {
            ADD_FAILURE() << log.reason();
            std::abort();
        }
        return std::move(log).value();
    }

    std::vector<KeptAddition> KeepEach(QueueLog& log, int count) const {
        std::vector<KeptAddition> kept;
        for (int n = 1; n <= count; ++n) {
            kept.push_back(Addition(n, n == 2));
            EXPECT_TRUE(log.Keep(kept.back()).ok());
        }
        return kept;
    }

    TempFolder folder_;
};

TEST_F(QueueLogTest, keptAdditions_areReadBackInTheirOrder_fromAFileOnlyItsOwnerReads) {
    QueueLog log = Reopened();
    const std::vector<KeptAddition> kept = KeepEach(log, 3);
    EXPECT_TRUE(log.Keep(kept[0]).ok());  // kept already: not twice
    EXPECT_EQ(log.waitingCount(), 3u);
    EXPECT_EQ(ModeOf(QueuePath()), 0600u);

    chmod(QueuePath().c_str(), 0644);
    const QueueLog next = Reopened();
    EXPECT_EQ(Described(next.Waiting()), Described(kept));
    EXPECT_EQ(ModeOf(QueuePath()), 0600u);
}

TEST_F(QueueLogTest, answers_takeAdditionsOffTheQueue_andARefusalIsListedUntilDealtWith) {
    QueueLog log = Reopened();
    const std::vector<KeptAddition> kept = KeepEach(log, 3);
    ASSERT_TRUE(log.Answer({{kept[0].key, std::nullopt}, {kept[1].key, "没有这张卡"}}).ok());

    QueueLog next = Reopened();
    EXPECT_EQ(KeysOf(next.Waiting()), std::vector<std::string>{kept[2].key});
    const std::vector<RefusedAddition> refused = next.Refused();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].key, kept[1].key);
    EXPECT_EQ(refused[0].card, kept[1].card);
    EXPECT_EQ(refused[0].points, kept[1].points);
    EXPECT_EQ(refused[0].reason, "没有这张卡");

    EXPECT_EQ(next.Dismiss(kept[2].key).kind(), Failure::Refused);  // waiting, not refused
    ASSERT_TRUE(next.Dismiss(kept[1].key).ok());
    EXPECT_EQ(next.Dismiss(kept[1].key).kind(), Failure::Refused);  // once
    EXPECT_TRUE(Reopened().Refused().empty());
}

TEST_F(QueueLogTest, aLogMostlyDoneWith_keepsItsLiveRecordsAlone_andNothingOnceNothingIsLive) {
    QueueLog log = Reopened();
    std::vector<SentAnswer> answers;
    KeptAddition last;
    for (int n = 0; n < 1200; ++n) {
        last = Addition(n);
        ASSERT_TRUE(log.Keep(last).ok());
        answers.push_back({last.key, std::nullopt});
    }
    answers.pop_back();
    ASSERT_TRUE(log.Answer(answers).ok());
    ASSERT_TRUE(log.Compact().ok());
    EXPECT_EQ(ReadBytes(QueuePath()).find('\n'), ReadBytes(QueuePath()).size() - 1)
        << "one line left";
    EXPECT_EQ(Described(Reopened().Waiting()), Described(std::vector<KeptAddition>{last}));
    EXPECT_EQ(ModeOf(QueuePath()), 0600u);

    ASSERT_TRUE(log.Answer({{last.key, std::nullopt}}).ok());
    ASSERT_TRUE(log.Compact().ok());
    EXPECT_EQ(ReadBytes(QueuePath()), "");
    const KeptAddition after = Addition(7);
    ASSERT_TRUE(log.Keep(after).ok());  // into the new, empty log
    EXPECT_EQ(Described(Reopened().Waiting()), Described(std::vector<KeptAddition>{after}));
}

// What a crash can leave after the last whole record: it was never told as kept, and is cut off.
struct CrashTail {
    const char* what;
    std::string bytes;
};

void PrintTo(const CrashTail& tail, std::ostream* out) {
    *out << tail.what;
}

class QueueLogTailTest : public QueueLogTest, public ::testing::WithParamInterface<CrashTail> {};

TEST_P(QueueLogTailTest, aLastLineACrashLeft_isCutOff_andTheNextRecordStandsOnItsOwn) {
    QueueLog log = Reopened();
    const std::vector<KeptAddition> kept = KeepEach(log, 2);
    const std::string whole = ReadBytes(QueuePath());
    WriteBytes(QueuePath(), whole + GetParam().bytes);

    QueueLog next = Reopened();
    EXPECT_EQ(Described(next.Waiting()), Described(kept));
    EXPECT_TRUE(next.Refused().empty());
    EXPECT_EQ(ReadBytes(QueuePath()), whole);
    const KeptAddition third = Addition(3);
    ASSERT_TRUE(next.Keep(third).ok());
    EXPECT_EQ(Reopened().waitingCount(), 3u);
}

// A record line of the log, to cut or damage.
std::string SomeRecord() {
    TempFolder other;
    Result<QueueLog> log = QueueLog::Open(other.path());
    EXPECT_TRUE(log.ok() && log->Keep(Addition(9)).ok());
    return ReadBytes(other.File(kQueueFileName));
}

INSTANTIATE_TEST_SUITE_P(Tails, QueueLogTailTest,
                         ::testing::Values(CrashTail{"half a line", SomeRecord().substr(0, 30)},
                                           CrashTail{
                                               "a whole line but its last byte",
                                               SomeRecord().substr(0, SomeRecord().size() - 2)},
                                           CrashTail{"zeros", std::string(40, '\0') + "\n"}),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.what)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The card's first digit of the `index`th kept line changed on the disk.
void DamageLine(const std::string& path, std::size_t index) {
    std::string bytes = ReadBytes(path);
    std::size_t start = 0;
    for (std::size_t line = 0; line < index; ++line) {
        start = bytes.find('\n', start) + 1;
    }
    bytes[bytes.find('\t', bytes.find('\t', start) + 1) + 1] ^= 0x20;
    WriteBytes(path, bytes);
}

// A damaged line ends as a whole record does: it was flushed and told as kept, so it is never
// cut off, wherever it stands, but set aside and listed for a manager, under its own key.
class QueueLogDamagedLineTest : public QueueLogTest,
                                public ::testing::WithParamInterface<std::size_t> {};

TEST_P(QueueLogDamagedLineTest, aDamagedLine_isSetAsideAndListed_neverSent) {
    QueueLog log = Reopened();
    std::vector<KeptAddition> kept = KeepEach(log, 3);
    DamageLine(QueuePath(), GetParam());

    QueueLog next = Reopened();
    const KeptAddition damaged = kept[GetParam()];
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(GetParam()));
    EXPECT_EQ(KeysOf(next.Waiting()), KeysOf(kept));
    const std::vector<RefusedAddition> refused = next.Refused();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].key, damaged.key);
    EXPECT_EQ(refused[0].points, damaged.points);
    EXPECT_NE(refused[0].reason.find("读不出来"), std::string::npos) << refused[0].reason;
    EXPECT_NE(refused[0].reason.find(damaged.key), std::string::npos) << refused[0].reason;

    // Set aside once: the next start reads the same.
    QueueLog again = Reopened();
    ASSERT_EQ(again.Refused().size(), 1u);
    EXPECT_EQ(again.Refused()[0].key, damaged.key);
    ASSERT_TRUE(again.Dismiss(damaged.key).ok());
    EXPECT_TRUE(Reopened().Refused().empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, QueueLogDamagedLineTest, ::testing::Values(1u, 2u),
                         [](const auto& info) {
                             return info.param == 2u ? std::string("theLast")
                                                     : std::string("oneBeforeOthers");
                         });

// The server has it already: listing it for a manager to add again would double it.
TEST_F(QueueLogTest, aDamagedLineOfAnAdditionSentSince_isNeitherListedNorSentAgain) {
    QueueLog log = Reopened();
    const std::vector<KeptAddition> kept = KeepEach(log, 2);
    ASSERT_TRUE(log.Answer({{kept[0].key, std::nullopt}}).ok());
    DamageLine(QueuePath(), 0);

    QueueLog next = Reopened();
    EXPECT_EQ(KeysOf(next.Waiting()), (std::vector<std::string>{kept[1].key}));
    EXPECT_TRUE(next.Refused().empty());
}

TEST_F(QueueLogTest, aWriteTheDiskRefuses_failsAndLeavesNoPartOfTheLine) {
    QueueLog log = Reopened();
    const std::vector<KeptAddition> kept = KeepEach(log, 1);
    const std::string before = ReadBytes(QueuePath());
    {
        FileCalls full = SystemFileCalls();
        full.write = [system = SystemFileCalls()](int descriptor, const void* bytes,
                                                  size_t count) -> ssize_t {
            static bool half = false;
            if (!std::exchange(half, true)) {
                return system.write(descriptor, bytes, count / 2);
            }
            errno = ENOSPC;
            return -1;
        };
        ScopedFileCalls fault(full);
        const Status failed = log.Keep(Addition(2));
        EXPECT_FALSE(failed.ok());
        EXPECT_NE(failed.reason().find(".keppora.queue"), std::string::npos) << failed.reason();
    }
    EXPECT_EQ(ReadBytes(QueuePath()), before);
    EXPECT_EQ(log.waitingCount(), 1u);
    EXPECT_EQ(Described(Reopened().Waiting()), Described(kept));
}

#ifndef _WIN32  // the other copies are forked
// Two copies of the program keeping additions at once on one folder.
TEST_F(QueueLogTest, twoProcessesKeepingAtOnce_loseNoRecordAndDamageNone) {
    constexpr int kEach = 200;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Result<QueueLog> log = QueueLog::Open(folder_.path());
            for (int n = 0; log.ok() && n < kEach; ++n) {
                if (!log->Keep(Addition(n)).ok()) {
                    _exit(2);
                }
            }
            _exit(log.ok() ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QueueLog log = Reopened();
    EXPECT_EQ(log.waitingCount(), 2u * kEach);
    EXPECT_TRUE(log.Refused().empty());
}

#endif

// Another copy compacts the log (replacing the file) while this one holds the old one open: what
// this one keeps afterwards lands in the new file, and the other's answers are not lost on it.
TEST_F(QueueLogTest, aLogReplacedByAnotherCopy_isReadAnew_andKeepsWhatThisOneKeepsAfter) {
    QueueLog mine = Reopened();
    QueueLog other = Reopened();
    const KeptAddition first = Addition(1);
    ASSERT_TRUE(mine.Keep(first).ok());
    ASSERT_TRUE(other.Refresh().ok());
    ASSERT_TRUE(other.Answer({{first.key, std::nullopt}}).ok());
    ASSERT_TRUE(other.Compact().ok());
    EXPECT_EQ(ReadBytes(QueuePath()), "");

    const KeptAddition second = Addition(2);
    ASSERT_TRUE(mine.Keep(second).ok());
    EXPECT_EQ(Described(mine.Waiting()), Described(std::vector<KeptAddition>{second}));
    EXPECT_EQ(Described(Reopened().Waiting()), Described(std::vector<KeptAddition>{second}));
    ASSERT_TRUE(other.Refresh().ok());
    EXPECT_EQ(Described(other.Waiting()), Described(std::vector<KeptAddition>{second}));
}

#ifndef _WIN32  // forked
// The turn to send is another process's while it holds it, never waited for; the log's own lock,
// held by another process for a moment, is waited for.
TEST_F(QueueLogTest, theLocksHeldByAnotherProcess_keepThisOneFromSending_andMakeAWriteWait) {
    QueueLog log = Reopened();
    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Result<QueueLog> theirs = QueueLog::Open(folder_.path());
        Result<std::optional<FileLock>> turn =
            theirs.ok() ? theirs->TakeSendingTurn()
                        : Result<std::optional<FileLock>>(theirs.status());
        const int file = open(QueuePath().c_str(), O_RDWR | O_CLOEXEC);
        const char held = turn.ok() && *turn && flock(file, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        char go = 0;
        (void)!read(finish[0], &go, 1);
        usleep(200'000);  // the write below waits while the log's lock is still held
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    const Result<std::optional<FileLock>> turn = log.TakeSendingTurn();
    ASSERT_TRUE(turn.ok()) << turn.reason();
    EXPECT_FALSE(turn->has_value());

    ASSERT_EQ(write(finish[1], "x", 1), 1);
    EXPECT_TRUE(log.Keep(Addition(1)).ok());  // once the other lets go of the log
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Result<std::optional<FileLock>> mine = log.TakeSendingTurn();
    ASSERT_TRUE(mine.ok()) << mine.reason();
    EXPECT_TRUE(mine->has_value());
    for (int end : {ready[0], ready[1], finish[0], finish[1]}) {
        close(end);
    }
}

#endif

// A damaged answer (a record that an addition was sent, refused or dealt with) is no addition of
// its own: it is never listed. The addition it answered is sent again, and its key keeps the
// server from storing it twice.
TEST_F(QueueLogTest, aDamagedAnswer_isListedAsNoAddition_andItsAdditionIsSentAgain) {
    QueueLog log = Reopened();
    std::vector<KeptAddition> kept = KeepEach(log, 3);
    ASSERT_TRUE(log.Answer({{kept[0].key, std::nullopt}, {kept[1].key, "没有这张卡"}}).ok());
    std::string bytes = ReadBytes(QueuePath());
    // The answers are the last two lines: a byte of each changed, their checksums no longer hold.
    const std::size_t sent = bytes.rfind("sent\t");
    const std::size_t refused = bytes.rfind("refused\t");
    ASSERT_NE(sent, std::string::npos);
    ASSERT_NE(refused, std::string::npos);
    bytes[sent + 5] ^= 0x01;
    bytes[refused + 8] ^= 0x01;
    // And one an older program set aside as an addition.
    bytes += RecordLine({"damaged", NewChangeKey(), "", "", "2026-12-13 09:30:00",
                         ShownLine("dealt\t" + NewChangeKey() + "\t1234abcd")});
    WriteBytes(QueuePath(), bytes);

    QueueLog next = Reopened();
    EXPECT_TRUE(next.Refused().empty());
    EXPECT_EQ(KeysOf(next.Waiting()), KeysOf(kept));
}

// One value of a kept record's field, and whether a kept addition of this program's could hold it.
struct FieldValue {
    std::string text;
    bool fits;
};

DateTime HoursFromNow(int hours) {
    return LocalTimeAt(std::chrono::system_clock::now() + std::chrono::hours(hours));
}

// The reader, tried with random field values under checksums that hold, as a line planted in the
// queue (or written by another program) would have them: a record whose every field is one a
// kept addition could have waits to be sent; any other is set aside at once, listed with why,
// never sent, and stays set aside at the next start.
TEST_F(QueueLogTest, recordsWithRandomFieldsUnderAValidChecksum_areSentOnlyWhenEveryFieldFits) {
    const std::vector<FieldValue> keys = {
        {"", true},  // a fresh key each time
        {"", true},
        {"8001", false},
        {"", false},
        {"00000000-0000-4000-8000-00000000000G", false},
        {"00000000-0000-4000-8000-0000000000011", false},
        {"{00000000-0000-4000-8000-000000000001}", false},
    };
    const std::vector<FieldValue> cards = {
        {"8880123", true},
        {"A-01", true},
        {"会员8号", true},
        {"../8001", false},
        {"", false},
        {"8001 ", false},
        {"vip.ini", false},
        {"80\t01", false},
        {std::string(65, '8'), false},
        {"8001\n[999999]", false},
        {"卡😀", false},
        {std::string("80\0"
                     "01",
                     5),
         false},
    };
    const std::vector<FieldValue> points = {
        {"5", true},  {"2147483647", true},  {"+7", true},   {" 12 ", true},
        {"0", false}, {"-100", false},       {"1e6", false}, {"abc", false},
        {"", false},  {"2147483648", false}, {"5.5", false}, {"１２", false},
    };
    const std::vector<FieldValue> times = {
        {"2026-12-13 09:30:00", true},
        {DatabaseTime(HoursFromNow(0)), true},
        {"2024-02-29 23:59:59", true},
        {"2026-13-45 00:00:00", false},
        {"2026-02-29 12:00:00", false},
        {"2026-12-13 24:00:00", false},
        {"2026-12-13 09:30", false},
        {"now", false},
        {"", false},
        {" 2026-12-13 09:30:00", false},
        {DatabaseTime(HoursFromNow(2)), false},
        {DatabaseTime(HoursFromNow(24 * 400)), false},
    };
    const std::vector<FieldValue> doubts = {{"0", true}, {"1", true}, {"2", false}, {"", false}};

    // Each field fits three times in four, so that some records fit whole.
    std::mt19937 random(20261213);
    const auto pick = [&random](const std::vector<FieldValue>& values) -> const FieldValue& {
        const bool fitting = std::uniform_int_distribution<int>(0, 3)(random) != 0;
        std::vector<const FieldValue*> some;
        for (const FieldValue& value : values) {
            if (value.fits == fitting) {
                some.push_back(&value);
            }
        }
        return *some[std::uniform_int_distribution<std::size_t>(0, some.size() - 1)(random)];
    };
    std::string bytes;
    std::vector<std::string> fitting;
    std::size_t unfit = 0;
    for (int n = 0; n < 600; ++n) {
        const FieldValue& key = pick(keys);
        const FieldValue& card = pick(cards);
        const FieldValue& point = pick(points);
        const FieldValue& time = pick(times);
        const FieldValue& doubt = pick(doubts);
        RecordFields fields = {"kept",    key.fits && key.text.empty() ? NewChangeKey() : key.text,
                               card.text, point.text,
                               time.text, doubt.text};
        bool fits = key.fits && card.fits && point.fits && time.fits && doubt.fits;
        const int shape = std::uniform_int_distribution<int>(0, 19)(random);
        if (shape == 0) {
            fields.pop_back();  // a field short
            fits = false;
        } else if (shape == 1) {
            fields.push_back("extra");
            fits = false;
        }
        // A key used twice is the same addition: only its first record counts.
        if (fits) {
            fitting.push_back(fields[1]);
        } else {
            ++unfit;
        }
        bytes += RecordLine(fields);
    }
    ASSERT_GT(fitting.size(), 50u);
    ASSERT_GT(unfit, 300u);
    WriteBytes(QueuePath(), bytes);

    for (int start = 0; start < 2; ++start) {
        const QueueLog log = Reopened();
        EXPECT_EQ(KeysOf(log.Waiting()), fitting) << "start " << start;
        const std::vector<RefusedAddition> refused = log.Refused();
        EXPECT_EQ(refused.size(), unfit) << "start " << start;
        for (const RefusedAddition& line : refused) {
            EXPECT_NE(line.reason.find("不会送出"), std::string::npos) << line.reason;
            EXPECT_TRUE(IsChangeKey(line.key)) << line.key;
        }
        for (const KeptAddition& waiting : log.Waiting()) {
            EXPECT_TRUE(ToInteger(waiting.points).whole() && ToInteger(waiting.points).value > 0)
                << waiting.points;
        }
    }
}

// What the program keeps itself passes the reader's checks: nothing it could not send is kept.
TEST_F(QueueLogTest, anAdditionNoReaderWouldSend_isNotKept) {
    QueueLog log = Reopened();
    for (const KeptAddition& addition : {
             KeptAddition{NewChangeKey(), "8001", "-5", DateTime{2026, 12, 13, 9, 30, 0}},
             KeptAddition{NewChangeKey(), "../8001", "5", DateTime{2026, 12, 13, 9, 30, 0}},
             KeptAddition{"8001", "8001", "5", DateTime{2026, 12, 13, 9, 30, 0}},
             KeptAddition{NewChangeKey(), "8001", "5", DateTime{2026, 13, 45, 9, 30, 0}},
         }) {
        EXPECT_EQ(log.Keep(addition).kind(), Failure::Refused) << addition.points;
    }
    EXPECT_EQ(log.waitingCount(), 0u);
    EXPECT_EQ(Reopened().waitingCount(), 0u);
}

}  // namespace
}  // namespace keppora
