/*
 * Implements the store over one data folder. Look-ups and searches read the member file, while
 * points entries, take-backs and enrolments each plan their change inside ChangeFolder, on the
 * member file as it is under its lock. A saved change is remembered in memory by its key, so a
 * repeated key returns the earlier total without writing again. Only the card's last remembered
 * entry may be taken back.
 */
#include "store/folder/folder_store.h"

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/change_checks.h"
#include "store/entries.h"
#include "store/folder/export_source.h"
#include "store/folder/first_password.h"
#include "store/folder/history_file.h"
#include "store/folder/member_list.h"
#include "store/folder/report_reading.h"
#include "store/member_search.h"

namespace keppora {
namespace {

using Record = PlannedChange::Record;

// The history line always comes first, and a ledger line is added only when the entry has one; a
// record whose file is missing is later dropped from the journal.
std::vector<Record> RecordsOf(EntryLines lines) {
    std::vector<Record> records = {{Record::Kind::HistoryLine, std::move(lines.history)}};
    if (lines.ledger) {
        records.push_back({Record::Kind::LedgerLine, std::move(*lines.ledger)});
    }
    return records;
}

// The answer for a key already saved: only the total is set, and every other field keeps the value
// a default Saved has.
Saved StoredBefore(const std::string& total) {
    Saved saved;
    saved.total = total;
    return saved;
}

}  // namespace

// The backup starts with no day done, so the first change or history start of a run checks today's
// folder.
FolderStore::FolderStore(const std::string& dataFolder, Options options) {
    folder_.paths = MakeStorePaths(dataFolder);
    folder_.lockPatience = options.lockPatience;
    folder_.clock = std::move(options.clock);
}

std::string FolderStore::Describe() const {
    return folder_.paths.dataFolder;
}

// Opening for a change finishes any journal a crash left; the opened writer and folder are dropped
// at once and only the status is kept.
Status FolderStore::Recover() {
    return OpenForChange(folder_).status();
}

Result<CardRecord> FolderStore::LookUp(std::string_view card) {
    const Result<MemberFile> members = ReadMembersForStore(folder_.paths);
    if (!members.ok()) {
        return members.status();
    }
    if (Status usable = UsableCard(card); !usable.ok()) {
        return usable;
    }
    CardRecord record;
    record.member = members->Find(card);
    Result<std::string> history = keppora::ReadHistory(folder_.paths, card);
    if (!history.ok()) {
        // Never replaced: a history that cannot be read may hold years of entries.
        record.historyRead = history.status();
        return record;
    }
    record.history = std::move(history).value();
    // An empty history gets the placeholder remark after the day's backup; neither outcome fails
    // the look-up, and both are kept in the record.
    if (record.history.empty()) {
        record.backup = folder_.backup.BeforeChange(folder_.paths, folder_.clock());
        record.historyStarted = CreateHistory(folder_.paths, card, kPlaceholderRemark);
    }
    return record;
}

Result<std::string> FolderStore::ReadHistory(std::string_view card) {
    if (!CheckCardNumber(card).ok()) {
        return std::string();
    }
    return keppora::ReadHistory(folder_.paths, card);
}

bool FolderStore::Knows(const MemberFile& members, const std::string& card) const {
    if (members.Find(card).enrolled()) {
        return true;
    }
    const Result<std::optional<std::uint64_t>> history = FileSize(HistoryPath(folder_.paths, card));
    // A card counts as known when it is enrolled or its history's size is found; only a size read
    // that reports no file makes it unknown.
    return !history.ok() || history->has_value();  // a history that cannot be read is there
}

void FolderStore::Remember(const std::string& key, MadeEntry made) {
    // TakeBack requires the card's last key to match, so a later entry on a card makes its earlier
    // ones impossible to take back.
    lastKeyOfCard_[made.card] = key;
    made_[key] = std::move(made);
}

Result<Saved> FolderStore::ChangePoints(const PointsEntry& entry, ChangeOperation operation) {
    // A key already saved in this run returns its earlier total without checks or writing, so a
    // retried entry is applied once.
    if (const auto made = made_.find(entry.key); made != made_.end()) {
        return StoredBefore(made->second.totalAfter);
    }
    if (Status usable = UsableCard(entry.card); !usable.ok()) {
        return usable;
    }
    if (Status storable = StorableTexts({entry.points, entry.item}); !storable.ok()) {
        return storable;
    }
    PlannedTotal planned;
    Result<Saved> saved =
        ChangeFolder(folder_, [&](const MemberFile& members) -> Result<PlannedChange> {
            // A total the cashier has already seen counts the card as known without asking Knows;
            // planned is captured so the remembered entry can use it after the save.
            const bool known = entry.totalSeen || Knows(members, entry.card);
            planned = PlanTotal(entry, members.Find(entry.card).points, known);
            if (planned.answer != ChangeAnswer::Saved) {
                return RefusalFor(planned.answer, operation);
            }
            return PlannedChange{
                entry.card,
                {{std::string(kPointsKey), planned.total}},
                RecordsOf(entry.kind == EntryKind::Addition ? AdditionLines(entry)
                                                            : RedemptionLines(entry))};
        });
    if (saved.ok()) {
        Remember(entry.key, {entry.card, entry.kind, ToInteger(entry.points).value, planned.change,
                             saved->total, false});
    }
    return saved;
}

Result<Saved> FolderStore::AddPoints(const PointsEntry& entry) {
    return ChangePoints(entry, ChangeOperation::Addition);
}

Result<Saved> FolderStore::RedeemPoints(const PointsEntry& entry) {
    return ChangePoints(entry, ChangeOperation::Redemption);
}

Result<Saved> FolderStore::TakeBack(const TakeBackEntry& entry) {
    if (const auto made = made_.find(entry.key); made != made_.end()) {
        return StoredBefore(made->second.totalAfter);
    }
    if (Status usable = UsableCard(entry.card); !usable.ok()) {
        return usable;
    }
    const auto refused = [](ChangeAnswer answer) {
        return RefusalFor(answer, ChangeOperation::TakeBack);
    };
    const auto taken = made_.find(entry.entryKey);
    // An entry key unknown to this run, or one made on another card, is refused as no entry.
    if (taken == made_.end() || taken->second.card != entry.card) {
        return refused(ChangeAnswer::NoEntry);
    }
    MadeEntry& original = taken->second;
    if (original.takenBack) {
        return refused(ChangeAnswer::TakenBack);
    }
    // Example: entries A then B on a card leave B as its last key, so taking back A is refused;
    // once B's take-back saves, its own key becomes the last.
    if (lastKeyOfCard_[entry.card] != entry.entryKey) {
        return refused(ChangeAnswer::NotLast);
    }
    PlannedTotal planned;
    Result<Saved> saved =
        ChangeFolder(folder_, [&](const MemberFile& members) -> Result<PlannedChange> {
            planned =
                PlanTakeBack(original.change, entry.totalSeen, members.Find(entry.card).points);
            if (planned.answer != ChangeAnswer::Saved) {
                return refused(planned.answer);
            }
            return PlannedChange{
                entry.card,
                {{std::string(kPointsKey), planned.total}},
                RecordsOf(TakeBackLines(original.kind, original.points, entry.time))};
        });
    if (saved.ok()) {
        // The original is marked only after the save succeeds, so a failed take-back can be tried
        // again.
        original.takenBack = true;
        Remember(entry.key,
                 {entry.card, original.kind, original.points, planned.change, saved->total, true});
    }
    return saved;
}

Result<Saved> FolderStore::Enrol(const Enrolment& enrolment) {
    if (const auto made = enrolled_.find(enrolment.key); made != enrolled_.end()) {
        return StoredBefore(made->second);
    }
    if (Status storable = StorableEnrolment(enrolment); !storable.ok()) {
        return storable;
    }
    const StorePaths& paths = folder_.paths;
    Result<Saved> saved =
        ChangeFolder(folder_, [&](const MemberFile& members) -> Result<PlannedChange> {
            if (members.Find(enrolment.card).enrolled()) {
                return Status::Fail(Failure::Taken, std::string(kTakenReason));
            }
            // This read happens while the member file is locked, so it sees a history made after
            // the look-up.
            const Result<std::string> existing = keppora::ReadHistory(paths, enrolment.card);
            if (!existing.ok()) {
                return Status::Fail("无法读取这张卡的备注：" + existing.reason());
            }
            // A history that holds more than a look-up's placeholder (years of entries, when a
            // card's section was lost or restored from an older copy) is kept, and the remark and
            // the enrolment entry go at its end.
            const std::string start = enrolment.remark + EnrolmentEntry(enrolment.openingPoints);
            // Example: an empty or placeholder-only history is replaced whole by the remark and
            // the enrolment entry ending in CR LF; any other text gets them appended as one line.
            const bool fresh = existing->empty() || *existing == kPlaceholderRemark;
            return PlannedChange{enrolment.card,
                                 {{std::string(kNameKey), enrolment.name},
                                  {std::string(kPhoneKey), enrolment.phone},
                                  {std::string(kPointsKey), enrolment.openingPoints}},
                                 {fresh ? Record{Record::Kind::HistoryStart, start + "\r\n"}
                                        : Record{Record::Kind::HistoryLine, start}}};
        });
    if (saved.ok()) {
        enrolled_[enrolment.key] = saved->total;
    }
    return saved;
}

// A data folder is never out of reach, so it keeps nothing; should it be given kept additions,
// each is added in turn as any addition is.
Result<std::vector<Result<Saved>>> FolderStore::AddKeptPoints(
    const std::vector<PointsEntry>& entries) {
    // Each entry gets its own answer, in order; a refusal does not stop the rest.
    std::vector<Result<Saved>> answers;
    answers.reserve(entries.size());
    for (const PointsEntry& entry : entries) {
        answers.push_back(AddPoints(entry));
    }
    return answers;
}

Result<std::unique_ptr<MemberFinder>> FolderStore::OpenMemberSearch() {
    Result<MemberFile> members = ReadMembersForStore(folder_.paths);
    if (!members.ok()) {
        return members.status();
    }
    return std::unique_ptr<MemberFinder>(
        std::make_unique<MemberSearch>(MemberTableOf(std::move(*members))));
}

Result<ShopReport> FolderStore::ReadReport(std::chrono::year_month_day today) {
    return ReadShopReport(folder_.paths, today);
}

Result<std::vector<std::string>> FolderStore::ListShops() {
    return std::vector<std::string>();  // a data folder is one shop's
}

Result<ShopReport> FolderStore::ReadReportOfShop(std::chrono::year_month_day, const std::string&) {
    return Status::Fail(Failure::Refused, "数据文件夹是一家店的，不分门店");
}

Result<Exported> FolderStore::Export(ExportKind kind, const std::string& path, bool replace) {
    return ExportFile(folder_.paths, kind, path, replace);
}

Result<bool> FolderStore::HasPassword() {
    // Each call reads the member file afresh, so a password set since the last call is seen.
    const Result<MemberFile> members = ReadMembersForStore(folder_.paths);
    if (!members.ok()) {
        return members.status();
    }
    return members->HasPassword();
}

Result<bool> FolderStore::PasswordMatches(std::string_view typed) {
    const Result<MemberFile> members = ReadMembersForStore(folder_.paths);
    if (!members.ok()) {
        return members.status();
    }
    return members->PasswordMatches(typed);
}

Status FolderStore::SetFirstPassword(std::string_view password) {
    return keppora::SetFirstPassword(folder_.paths, password);
}

}  // namespace keppora
