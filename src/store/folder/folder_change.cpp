#include "store/folder/folder_change.h"

#include "platform/files.h"
#include "platform/text.h"
#include "store/data_folder.h"
#include "store/folder/journal.h"

namespace keppora {
namespace {

std::string FileNameOf(const PlannedChange& change, PlannedChange::Record::Kind kind) {
    return kind == PlannedChange::Record::Kind::LedgerLine ? std::string(kLedgerFileName)
                                                           : HistoryFileName(change.card);
}

// The journal of the change: its lines in GBK, each append with the size its file has now. A
// record for a missing history or ledger is left out, as an append to a missing file writes
// nothing.
Result<Journal> JournalOf(const Folder& dataFolder, const PlannedChange& change) {
    Journal journal{change.card, change.items, {}};
    for (const PlannedChange::Record& record : change.records) {
        const GbkEncoding bytes = EncodeGbk(record.text);
        if (!bytes.ok()) {
            return Status::Fail(Failure::Refused, CannotStore(bytes).reason());
        }
        const std::string fileName = FileNameOf(change, record.kind);
        if (record.kind == PlannedChange::Record::Kind::HistoryStart) {
            journal.records.push_back({JournalRecord::Kind::ReplaceFile, fileName, 0, bytes.bytes});
            continue;
        }
        const Result<std::optional<std::uint64_t>> size = RegularFileSize(dataFolder, fileName);
        if (!size.ok()) {
            return Status::Fail(Failure::NotSaved, size.reason());
        }
        if (*size) {
            journal.records.push_back(
                {JournalRecord::Kind::AppendLine, fileName, **size, bytes.bytes});
        }
    }
    return journal;
}

}  // namespace

Result<OpenedForChange> OpenForChange(const FolderContext& folder) {
    Result<MemberFileWriter> writer = MemberFileWriter::Open(folder.paths, folder.lockPatience);
    if (!writer.ok()) {
        return writer.status();
    }
    Result<Folder> dataFolder = Folder::Open(folder.paths.dataFolder);
    if (!dataFolder.ok()) {
        return Status::Fail(Failure::Unavailable, dataFolder.reason());
    }
    if (Status recovered = RecoverJournal(*dataFolder, writer->file()); !recovered.ok()) {
        return recovered;
    }
    return OpenedForChange{std::move(writer).value(), std::move(dataFolder).value()};
}

Result<Saved> ChangeFolder(FolderContext& folder, const ChangePlanner& plan) {
    Result<OpenedForChange> opened = OpenForChange(folder);
    if (!opened.ok()) {
        return opened.status();
    }
    MemberFileWriter& writer = opened->writer;
    const Folder& dataFolder = opened->dataFolder;
    Result<PlannedChange> change = plan(writer.file());
    if (!change.ok()) {
        return change.status();
    }
    const Result<Journal> journal = JournalOf(dataFolder, *change);
    if (!journal.ok()) {
        return journal.status();
    }
    std::vector<MemberItem> items;
    for (const auto& [key, value] : change->items) {
        items.push_back({key, value});
    }

    Saved saved;
    saved.backup = folder.backup.BeforeChange(folder.paths, folder.clock());
    if (Status written = WriteJournal(dataFolder, *journal); !written.ok()) {
        return Status::Fail(Failure::NotSaved, written.reason());
    }
    if (Status stored = writer.Save(change->card, items); !stored.ok()) {
        RemoveJournal(dataFolder);
        return Status::Fail(Failure::NotSaved, stored.reason());
    }
    // The cashier is told of a record that failed here; the journal goes all the same, so one
    // unwritable history never holds up the next sale.
    saved.records = FinishRecords(dataFolder, *journal);
    RemoveJournal(dataFolder);
    // The total as a look-up reads it back, which is what the next change is checked against.
    for (const auto& [key, value] : change->items) {
        if (key == kPointsKey) {
            saved.total = ValueAsFound(value);
        }
    }
    return saved;
}

}  // namespace keppora
