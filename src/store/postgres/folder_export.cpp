#include "store/postgres/folder_export.h"

#include <sys/stat.h>

#include "platform/atomic_write.h"
#include "platform/text.h"
#include "store/data_folder.h"
#include "store/folder/store_paths.h"
#include "store/postgres/folder_layout.h"

namespace keppora::pg {
namespace {

// The member file and the histories hold members' names and phones: their owner's alone.
constexpr unsigned kOwnerOnly = 0600;

Status Write(const std::string& path, std::string_view bytes) {
    return CreateFileAtomically(path, bytes, kOwnerOnly);
}

std::string Gbk(std::string_view text) {
    GbkEncoding encoded = EncodeGbk(text);  // only text GBK holds is ever stored
    return encoded.ok() ? std::move(encoded.bytes) : std::string(text);
}

// The database's rows as the bytes of a data folder's files.
Result<FolderBytes> LayOut(Connection& connection, bool withHistories) {
    FolderBytes folder;
    const Result<Rows> members = connection.QueryInTransaction(
        "SELECT card, name, phone, points FROM keppora_member ORDER BY position");
    if (!members.ok()) {
        return members.status();
    }
    for (int row = 0; row < members->count(); ++row) {
        AppendMemberSection(folder.members, Gbk(members->Text(row, 0)), Gbk(members->Text(row, 1)),
                            Gbk(members->Text(row, 2)), Gbk(members->Text(row, 3)));
    }
    folder.counts.members = static_cast<std::size_t>(members->count());

    const Result<Rows> histories = connection.QueryInTransaction(
        "SELECT card, string_agg(piece, '' ORDER BY position) FROM keppora_history "
        "WHERE $1 GROUP BY card",
        {withHistories ? "true" : "false"});
    if (!histories.ok()) {
        return histories.status();
    }
    for (int row = 0; row < histories->count(); ++row) {
        folder.histories.emplace_back(histories->Text(row, 0), Gbk(histories->Text(row, 1)));
    }
    folder.counts.histories = folder.histories.size();

    const Result<Rows> ledger =
        connection.QueryInTransaction("SELECT line FROM keppora_ledger ORDER BY position");
    if (!ledger.ok()) {
        return ledger.status();
    }
    for (int row = 0; row < ledger->count(); ++row) {
        folder.ledger += Gbk(ledger->Text(row, 0)) + "\r\n";
    }
    folder.counts.ledgerLines = static_cast<std::size_t>(ledger->count());
    return folder;
}

// Lays the database out in one read-only snapshot, so the files agree with each other.
Result<FolderBytes> LayOutInOneSnapshot(Connection& connection, bool withHistories) {
    if (Status begun = connection.Begin(); !begun.ok()) {
        return begun;
    }
    if (Result<Rows> snapshot = connection.QueryInTransaction(
            "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        !snapshot.ok()) {
        connection.Rollback();
        return snapshot.status();
    }
    Result<FolderBytes> folder = LayOut(connection, withHistories);
    connection.Rollback();  // read only: nothing to commit
    return folder;
}

}  // namespace

Result<ExportedFolder> ExportFolder(Connection& connection, const std::string& folder,
                                    bool histories) {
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
    const Result<FolderBytes> files = LayOutInOneSnapshot(connection, histories);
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

Result<FolderBytes> FolderFiles(Connection& connection) {
    return LayOutInOneSnapshot(connection, /*withHistories=*/false);
}

}  // namespace keppora::pg
