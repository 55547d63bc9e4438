#include "store/offline/queue_log.h"

#include <algorithm>
#include <chrono>

#include "platform/atomic_write.h"
#include "platform/change_key.h"
#include "platform/numbers.h"
#include "store/book_entry.h"
#include "store/change_checks.h"
#include "store/data_folder.h"
#include "store/lock_patience.h"

namespace keppora {
namespace {

constexpr std::string_view kKept = "kept";
constexpr std::string_view kSent = "sent";
constexpr std::string_view kRefused = "refused";
constexpr std::string_view kDealt = "dealt";
constexpr std::string_view kSetAside = "damaged";

// The log is rewritten with its live records alone once it holds this many records that are
// done with, and more of them than live ones.
constexpr std::size_t kCompactAfter = 1000;

// A log that keeps being replaced under this copy's hands is given up on after so many reads.
constexpr int kReadsAtMost = 8;

constexpr std::string_view kSetAsideReason =
    "本机记下的这一行读不出来（可能是磁盘出过错），所以没有送出。它也可能已经送到数据库："
    "请先查询这张卡，核对积分后再处理。原文：";

// A record whose checksum holds but whose fields no kept addition of this program's could have.
std::string FaultyReason(std::string_view why) {
    return "本机记下的这一笔不对（" + std::string(why) +
           "），所以没有送出，也不会送出：它不是这个程序记下的，或者记下以后被改过。原文：";
}

bool IsAnswerRecord(std::string_view bytes) {
    for (const std::string_view kind : {kSent, kRefused, kDealt}) {
        if (bytes.starts_with(std::string(kind) + '\t')) {
            return true;
        }
    }
    return false;
}

// The same, of a line as ShownLine shows it (a tab as \t).
bool ShowsAnAnswer(std::string_view shown) {
    for (const std::string_view kind : {kSent, kRefused, kDealt}) {
        if (shown.starts_with(std::string(kind) + "\\t")) {
            return true;
        }
    }
    return false;
}

std::chrono::local_seconds LocalSecondsOf(const DateTime& time) {
    return std::chrono::local_days(DayOf(time)) + std::chrono::hours(time.hour) +
           std::chrono::minutes(time.minute) + std::chrono::seconds(time.second);
}

// Why a kept record that reads, field by field, is none this program keeps; nothing when it is
// one. What a cashier is told kept passes these checks before it is written (OfflineStore).
std::optional<std::string> FaultOf(const RecordFields& fields) {
    if (fields.size() != 6) {
        return "记录的项数不对";
    }
    if (!IsChangeKey(fields[1])) {
        return "编号不对";
    }
    if (Status usable = UsableCard(fields[2]); !usable.ok()) {
        return "卡号不能用：" + usable.reason();
    }
    const ParsedInteger points = ToInteger(fields[3]);
    if (!StorableTexts({fields[3]}).ok() || !points.whole() || points.value <= 0) {
        return "积分不是正整数";
    }
    const std::optional<DateTime> time = FromDatabaseTime(fields[4]);
    if (!time) {
        return "时间不对";
    }
    if (LocalSecondsOf(*time) > LocalSecondsOf(CurrentTime()) + kClocksApart) {
        return "时间在将来";
    }
    if (fields[5] != "0" && fields[5] != "1") {
        return "记录的最后一项不对";
    }
    return std::nullopt;
}

// Waits for the log's lock as long as another copy's write may take.
Status LockLog(const OwnFile& file) {
    return LockOpenFile(
        file.handle(), file.path(), kLockPatience,
        Status::Fail(Failure::Unavailable, "本机的离线记录文件正被另一个程序使用，请稍后再试。"));
}

void Unlock(const OwnFile& file) {
    UnlockOpenFile(file.handle());
}

RecordFields KeptRecord(const KeptAddition& addition) {
    return {std::string(kKept),
            addition.key,
            addition.card,
            addition.points,
            DatabaseTime(addition.time),
            addition.inDoubt ? "1" : "0"};
}

// A kept record that reads but cannot be sent, set aside as a record of its own with why: its
// key when it is one (a manager's dealing with it then names it), the card, the points and the
// time as they read, and the line as it is.
RecordFields FaultyRecord(const RecordFields& fields, std::string_view line, std::string_view why) {
    const auto field = [&fields](std::size_t i) {
        return i < fields.size() ? ShownLine(fields[i]) : std::string();
    };
    const std::optional<DateTime> time =
        fields.size() > 4 ? FromDatabaseTime(fields[4]) : std::nullopt;
    return {std::string(kSetAside),
            fields.size() > 1 && IsChangeKey(fields[1]) ? fields[1] : NewChangeKey(),
            field(2),
            field(3),
            DatabaseTime(time.value_or(CurrentTime())),
            ShownLine(line),
            std::string(why)};
}

// A damaged line as a record of its own: what can be read of it (the card, the points and the
// time, when it still looks like a kept addition) and the line as it is. It keeps the line's key
// when one can be read, so that a later record of the same addition (sent, say) still applies.
RecordFields SetAsideRecord(std::string_view line) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    const bool looksKept = parts.size() >= 6 && parts[0] == kKept;
    const std::optional<DateTime> time =
        looksKept ? FromDatabaseTime(std::string(parts[4])) : std::nullopt;
    return {std::string(kSetAside),
            looksKept && IsChangeKey(parts[1]) ? std::string(parts[1]) : NewChangeKey(),
            looksKept ? ShownLine(parts[2]) : "",
            looksKept ? ShownLine(parts[3]) : "",
            DatabaseTime(time.value_or(CurrentTime())),
            ShownLine(line)};
}

}  // namespace

Result<QueueLog> QueueLog::Open(const std::string& folder) {
    Result<Folder> opened = Folder::Open(folder);
    if (!opened.ok()) {
        return opened.status();
    }
    Result<OwnFile> file = OwnFile::Open(*opened, kQueueFileName);
    if (!file.ok()) {
        return file.status();
    }
    QueueLog log(std::move(opened).value(), std::move(file).value());
    if (Status read = log.Refresh(); !read.ok()) {
        return read;
    }
    return log;
}

template <typename Write>
Status QueueLog::Locked(Write write) {
    for (int read = 0; read < kReadsAtMost; ++read) {
        if (Status locked = LockLog(file_); !locked.ok()) {
            return locked;
        }
        if (file_.Replaced(folder_, kQueueFileName)) {
            if (Status reopened = Reopen(); !reopened.ok()) {
                Unlock(file_);  // still the old file, which other copies may be waiting for
                return reopened;
            }
            continue;
        }
        const Result<bool> current = ReadNew();
        if (!current.ok()) {
            Unlock(file_);
            return current.status();
        }
        if (!*current) {
            continue;  // replaced, and read anew at the next turn
        }
        const Status written = write();
        Unlock(file_);
        return written;
    }
    return Status::Fail("本机的离线记录文件一直在被别的程序替换：" + file_.path());
}

Status QueueLog::Reopen() {
    Result<OwnFile> file = OwnFile::Open(folder_, kQueueFileName);
    if (!file.ok()) {
        return file.status();
    }
    file_ = std::move(file).value();  // lets go of the old file's lock
    readUpTo_ = 0;
    lines_ = 0;
    entries_.clear();
    byKey_.clear();
    Count();
    return Status::Ok();
}

Result<bool> QueueLog::ReadNew() {
    const Result<std::uint64_t> size = file_.Size();
    if (!size.ok()) {
        return size.status();
    }
    if (*size < readUpTo_) {
        // Cut below what was read: not by this program's rules; read it all again.
        if (Status reopened = Reopen(); !reopened.ok()) {
            return reopened;
        }
        return false;
    }
    if (*size == readUpTo_) {
        return true;
    }
    const Result<std::string> bytes = file_.ReadFrom(readUpTo_);
    if (!bytes.ok()) {
        return bytes.status();
    }
    const LogLines split = SplitLog(*bytes, readUpTo_);
    // Whole records end here: after them is a line a crash cut short (each record is appended in
    // one write, so only its end can be missing), or zeros a power cut left where the file grew.
    // A damaged line that ends as a record does was whole once, and is set aside below.
    std::uint64_t wholeEnd = split.end;
    std::size_t whole = split.lines.size();
    if (whole > 0 && !split.lines.back().fields &&
        std::ranges::all_of(split.lines.back().bytes, [](char byte) { return byte == '\0'; })) {
        wholeEnd = split.lines.back().offset;
        --whole;
    }
    // A kept record is read field by field too: one that no kept addition of this program's
    // could be is set aside for good, with why, and never sent.
    const auto faulty = [](const LogLine& line) -> std::optional<std::string> {
        return line.fields && (*line.fields)[0] == kKept ? FaultOf(*line.fields) : std::nullopt;
    };
    const bool damagedBefore =
        std::any_of(split.lines.begin(), split.lines.begin() + whole,
                    [&](const LogLine& line) { return !line.fields || faulty(line); });
    if (damagedBefore) {
        const Result<std::string> all = file_.ReadFrom(0);
        if (!all.ok()) {
            return all.status();
        }
        const std::string_view upToWholeEnd = std::string_view(*all).substr(0, wholeEnd);
        std::string kept;
        for (const LogLine& line : SplitLog(upToWholeEnd, 0).lines) {
            if (line.fields) {
                const std::optional<std::string> fault = faulty(line);
                kept += fault ? RecordLine(FaultyRecord(*line.fields, line.bytes, *fault))
                              : std::string(line.bytes) + '\n';
            } else if (!IsAnswerRecord(line.bytes)) {
                kept += RecordLine(SetAsideRecord(line.bytes));
            }
            // A damaged answer (sent, refused, dealt with) is dropped: the addition it answered
            // is sent again, and its key keeps the server from storing it twice; a refusal comes
            // again, a dealing is asked again. It never lists an addition of its own.
        }
        if (Status replaced = ReplaceWith(kept); !replaced.ok()) {
            return replaced;
        }
        return false;
    }
    for (std::size_t i = 0; i < whole; ++i) {
        Apply(*split.lines[i].fields);
    }
    if (wholeEnd < *size) {
        if (Status cut = file_.CutAt(wholeEnd); !cut.ok()) {
            return cut;
        }
    }
    readUpTo_ = wholeEnd;
    Count();
    return true;
}

Status QueueLog::ReplaceWith(const std::string& bytes) {
    if (Status replaced = ReplaceRegularFile(folder_, kQueueFileName, bytes); !replaced.ok()) {
        return replaced;
    }
    return Reopen();
}

void QueueLog::Apply(const RecordFields& fields) {
    ++lines_;
    const std::string_view kind = fields[0];
    if ((kind == kKept && fields.size() == 6) ||
        (kind == kSetAside && (fields.size() == 6 || fields.size() == 7))) {
        if (byKey_.contains(fields[1])) {
            return;
        }
        // A damaged answer set aside by an older program is no addition.
        if (kind == kSetAside && fields.size() == 6 && ShowsAnAnswer(fields[5])) {
            return;
        }
        Entry entry;
        entry.addition = {fields[1], fields[2], fields[3],
                          FromDatabaseTime(fields[4]).value_or(DateTime{}), fields[5] == "1"};
        if (kind == kSetAside) {
            entry.addition.inDoubt = false;
            entry.stage = Stage::Refused;
            entry.setAside = true;
            entry.reason = fields[5];
            entry.why = fields.size() == 7 ? fields[6] : std::string();
        }
        byKey_.emplace(entry.addition.key, entries_.size());
        entries_.push_back(std::move(entry));
        return;
    }
    const auto found = fields.size() >= 2 ? byKey_.find(fields[1]) : byKey_.end();
    if (found == byKey_.end()) {
        return;
    }
    Entry& entry = entries_[found->second];
    // A line set aside may have been sent before it was damaged.
    if (kind == kSent && (entry.stage == Stage::Waiting || entry.setAside)) {
        entry.stage = Stage::Sent;
    } else if (kind == kRefused && fields.size() == 3 && entry.stage == Stage::Waiting) {
        entry.stage = Stage::Refused;
        entry.reason = fields[2];
    } else if (kind == kDealt && entry.stage == Stage::Refused) {
        entry.stage = Stage::Dealt;
    }
}

void QueueLog::Count() {
    waiting_ = 0;
    refused_ = 0;
    for (const Entry& entry : entries_) {
        waiting_ += entry.stage == Stage::Waiting ? 1 : 0;
        refused_ += entry.stage == Stage::Refused ? 1 : 0;
    }
}

Status QueueLog::AppendRecords(const std::vector<RecordFields>& records) {
    std::string bytes;
    for (const RecordFields& record : records) {
        bytes += RecordLine(record);
    }
    if (Status appended = file_.Append(bytes, /*flush=*/true); !appended.ok()) {
        return appended;
    }
    for (const RecordFields& record : records) {
        Apply(record);
    }
    readUpTo_ += bytes.size();
    Count();
    return Status::Ok();
}

Status QueueLog::Keep(const KeptAddition& addition) {
    // Nothing is kept that a reader would set aside.
    if (const std::optional<std::string> fault = FaultOf(KeptRecord(addition))) {
        return Status::Fail(Failure::Refused, "这一笔不能记下：" + *fault);
    }
    return Locked([&] {
        if (byKey_.contains(addition.key)) {
            return Status::Ok();
        }
        return AppendRecords({KeptRecord(addition)});
    });
}

Status QueueLog::Answer(const std::vector<SentAnswer>& answers) {
    return Locked([&] {
        std::vector<RecordFields> records;
        for (const SentAnswer& answer : answers) {
            const auto found = byKey_.find(answer.key);
            if (found == byKey_.end() || entries_[found->second].stage != Stage::Waiting) {
                continue;
            }
            if (answer.refusal) {
                records.push_back({std::string(kRefused), answer.key, *answer.refusal});
            } else {
                records.push_back({std::string(kSent), answer.key});
            }
        }
        return records.empty() ? Status::Ok() : AppendRecords(records);
    });
}

Status QueueLog::Dismiss(const std::string& key) {
    return Locked([&] {
        const auto found = byKey_.find(key);
        if (found == byKey_.end() || entries_[found->second].stage != Stage::Refused) {
            return Status::Fail(Failure::Refused, "这一笔不在没有送出的列表里，可能已经处理过了。");
        }
        return AppendRecords({{std::string(kDealt), key}});
    });
}

Status QueueLog::Refresh() {
    return Locked([] { return Status::Ok(); });
}

std::string QueueLog::LiveRecords() const {
    std::string bytes;
    for (const Entry& entry : entries_) {
        const KeptAddition& addition = entry.addition;
        if (entry.setAside && entry.stage == Stage::Refused) {
            RecordFields record{
                std::string(kSetAside),      addition.key, addition.card, addition.points,
                DatabaseTime(addition.time), entry.reason};
            if (!entry.why.empty()) {
                record.push_back(entry.why);
            }
            bytes += RecordLine(record);
        } else if (entry.stage == Stage::Waiting || entry.stage == Stage::Refused) {
            bytes += RecordLine(KeptRecord(addition));
            if (entry.stage == Stage::Refused) {
                bytes += RecordLine({std::string(kRefused), addition.key, entry.reason});
            }
        }
    }
    return bytes;
}

Status QueueLog::Compact() {
    bool replaced = false;
    const Status compacted = Locked([&] {
        std::size_t live = 0;
        for (const Entry& entry : entries_) {
            live += entry.stage == Stage::Waiting   ? 1
                    : entry.stage == Stage::Refused ? (entry.setAside ? 1 : 2)
                                                    : 0;
        }
        const std::size_t done = lines_ - std::min(lines_, live);
        const bool empty = live == 0 && readUpTo_ > 0;
        if (!empty && (done < kCompactAfter || done <= live)) {
            return Status::Ok();
        }
        replaced = true;
        return ReplaceWith(LiveRecords());
    });
    if (!compacted.ok() || !replaced) {
        return compacted;
    }
    return Refresh();  // reads the new log under its own lock
}

std::vector<KeptAddition> QueueLog::Waiting() const {
    std::vector<KeptAddition> waiting;
    waiting.reserve(waiting_);
    for (const Entry& entry : entries_) {
        if (entry.stage == Stage::Waiting) {
            waiting.push_back(entry.addition);
        }
    }
    return waiting;
}

std::vector<RefusedAddition> QueueLog::Refused() const {
    std::vector<RefusedAddition> refused;
    for (const Entry& entry : entries_) {
        if (entry.stage == Stage::Refused) {
            const KeptAddition& addition = entry.addition;
            refused.push_back({addition.key, addition.card, addition.points, addition.time,
                               !entry.setAside     ? entry.reason
                               : entry.why.empty() ? std::string(kSetAsideReason) + entry.reason
                                                   : FaultyReason(entry.why) + entry.reason});
        }
    }
    return refused;
}

Result<std::optional<FileLock>> QueueLog::TakeSendingTurn() const {
    return TryLockFileIn(folder_, kQueueSendingLockName);
}

}  // namespace keppora
