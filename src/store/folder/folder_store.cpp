#include "store/folder/folder_store.h"

#include "platform/text.h"
#include "store/card_number.h"
#include "store/change_checks.h"
#include "store/entries.h"
#include "store/folder/export_file.h"
#include "store/folder/first_password.h"
#include "store/folder/history_file.h"
#include "store/folder/member_search.h"
#include "store/folder/report_reading.h"

namespace keppora {
namespace {

using Record = PlannedChange::Record;

// Plans setting the card's total from `expected` to `total`, with the entry's lines.
ChangePlanner PointsPlan(std::string card, std::string expected, std::string total,
                         EntryLines lines) {
    std::vector<Record> records = {{Record::Kind::HistoryLine, std::move(lines.history)}};
    if (lines.ledger) {
        records.push_back({Record::Kind::LedgerLine, std::move(*lines.ledger)});
    }
    return [card = std::move(card), expected = std::move(expected), total = std::move(total),
            records = std::move(records)](const MemberFile& members) -> Result<PlannedChange> {
        if (Status usable = UsableCard(card); !usable.ok()) {
            return usable;
        }
        if (members.Find(card).points != expected) {
            return Status::Fail(Failure::ChangedSince, std::string(kTotalChangedReason));
        }
        return PlannedChange{card, {{std::string(kPointsKey), total}}, records};
    };
}

}  // namespace

FolderStore::FolderStore(const std::string& dataFolder, Options options) {
    folder_.paths = MakeStorePaths(dataFolder);
    folder_.lockPatience = options.lockPatience;
    folder_.clock = std::move(options.clock);
}

std::string FolderStore::Describe() const {
    return folder_.paths.dataFolder;
}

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

Result<Saved> FolderStore::AddPoints(const PointsEntry& entry) {
    return ChangeFolder(
        folder_, PointsPlan(entry.card, entry.totalSeen, entry.newTotal, AdditionLines(entry)));
}

Result<Saved> FolderStore::RedeemPoints(const PointsEntry& entry) {
    if (Status storable = StorableTexts({entry.item}); !storable.ok()) {
        return storable;
    }
    return ChangeFolder(
        folder_, PointsPlan(entry.card, entry.totalSeen, entry.newTotal, RedemptionLines(entry)));
}

Result<Saved> FolderStore::TakeBack(const TakeBackEntry& entry) {
    return ChangeFolder(
        folder_, PointsPlan(entry.card, entry.totalAfter, entry.totalBefore, TakeBackLines(entry)));
}

Result<Saved> FolderStore::Enrol(const Enrolment& enrolment) {
    if (Status storable = StorableEnrolment(enrolment); !storable.ok()) {
        return storable;
    }
    const StorePaths& paths = folder_.paths;
    return ChangeFolder(folder_, [&](const MemberFile& members) -> Result<PlannedChange> {
        if (members.Find(enrolment.card).enrolled()) {
            return Status::Fail(Failure::Taken, std::string(kTakenReason));
        }
        const Result<std::string> existing = keppora::ReadHistory(paths, enrolment.card);
        if (!existing.ok()) {
            return Status::Fail("无法读取这张卡的备注：" + existing.reason());
        }
        // A history that holds more than a look-up's placeholder (years of entries, when a
        // card's section was lost or restored from an older copy) is kept, and the remark and
        // the enrolment entry go at its end.
        const std::string start = enrolment.remark + EnrolmentEntry(enrolment.openingPoints);
        const bool fresh = existing->empty() || *existing == kPlaceholderRemark;
        return PlannedChange{enrolment.card,
                             {{std::string(kNameKey), enrolment.name},
                              {std::string(kPhoneKey), enrolment.phone},
                              {std::string(kPointsKey), enrolment.openingPoints}},
                             {fresh ? Record{Record::Kind::HistoryStart, start + "\r\n"}
                                    : Record{Record::Kind::HistoryLine, start}}};
    });
}

Result<std::unique_ptr<MemberFinder>> FolderStore::OpenMemberSearch() {
    Result<MemberFile> members = ReadMembersForStore(folder_.paths);
    if (!members.ok()) {
        return members.status();
    }
    return std::unique_ptr<MemberFinder>(std::make_unique<MemberSearch>(std::move(*members)));
}

Result<ShopReport> FolderStore::ReadReport(std::chrono::year_month_day today) {
    return ReadShopReport(folder_.paths, today);
}

Result<Exported> FolderStore::Export(ExportKind kind, const std::string& path, bool replace) {
    return ExportFile(folder_.paths, kind, path, replace);
}

Result<bool> FolderStore::HasPassword() {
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
