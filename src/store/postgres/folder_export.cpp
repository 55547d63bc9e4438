#include "store/postgres/folder_export.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/atomic_write.h"
#include "store/data_folder.h"
#include "store/folder/store_paths.h"
#include "store/postgres/member_rows.h"

namespace keppora::pg {
namespace {

// The member file and the histories hold members' names and phones: their owner's alone.
constexpr unsigned kOwnerOnly = 0600;

Status Write(const std::string& path, std::string_view bytes) {
    return CreateFileAtomically(path, bytes, kOwnerOnly);
}

// A data folder's files as the database holds them, in memory: the member file, the ledger and
// each card's history (GBK bytes).
struct FolderBytes {
    std::string members;
    std::string ledger;
    std::vector<std::pair<std::string, std::string>> histories;  // card, history
    ExportedFolder counts;
};

// The database's rows as the bytes of a data folder's files.
Result<FolderBytes> LayOut(Connection& connection) {
    FolderBytes folder;
    const Result<Rows> members = connection.QueryInTransaction(kMembersQuery);
    if (!members.ok()) {
        return members.status();
    }
    folder.members = MemberFileBytes(*members);
    folder.counts.members = static_cast<std::size_t>(members->count());

    const Result<Rows> histories = connection.QueryInTransaction(
        "SELECT card, string_agg(piece, '' ORDER BY position) FROM keppora_history GROUP BY card");
    if (!histories.ok()) {
        return histories.status();
    }
    for (int row = 0; row < histories->count(); ++row) {
        folder.histories.emplace_back(histories->Text(row, 0), StoredGbk(histories->Text(row, 1)));
    }
    folder.counts.histories = folder.histories.size();

    const Result<Rows> ledger = connection.QueryInTransaction(kLedgerQuery);
    if (!ledger.ok()) {
        return ledger.status();
    }
    folder.ledger = LedgerBytes(*ledger);
    folder.counts.ledgerLines = static_cast<std::size_t>(ledger->count());
    return folder;
}

// Lays the database out in one read-only snapshot, so the files agree with each other.
Result<FolderBytes> LayOutInOneSnapshot(Connection& connection) {
    if (Status begun = connection.Begin(); !begun.ok()) {
        return begun;
    }
    if (Result<Rows> snapshot = connection.QueryInTransaction(
            "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        !snapshot.ok()) {
        connection.Rollback();
        return snapshot.status();
    }
    Result<FolderBytes> folder = LayOut(connection);
    connection.Rollback();  // read only: nothing to commit
    return folder;
}

}  // namespace

Result<ExportedFolder> ExportFolder(Connection& connection, const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return Status::Fail("没有这个文件夹：" + folder);
    }
    const StorePaths paths = MakeStorePaths(folder);
    for (const std::string& path : {paths.iniPath, paths.ledgerPath}) {
        if (stat(path.c_str(), &info) == 0) {
            return Status::Fail("文件夹里已经有会员文件或账目了：" + path);
        }
    }
    const Result<FolderBytes> files = LayOutInOneSnapshot(connection);
    if (!files.ok()) {
        return files.status();
    }
    // The ledger first and the member file last, as a first start makes them: a folder with a
    // member file is a whole one.
    if (Status written = Write(paths.ledgerPath, files->ledger); !written.ok()) {
        return written;
    }
    for (const auto& [card, bytes] : files->histories) {
        if (Status written = Write(HistoryPath(paths, card), bytes); !written.ok()) {
            return written;
        }
    }
    if (Status written = Write(paths.iniPath, files->members); !written.ok()) {
        return written;
    }
    return files->counts;
}

}  // namespace keppora::pg
