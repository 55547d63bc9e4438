#include "store/postgres/folder_export.h"

#include <utility>
#include <vector>

#include "platform/atomic_write.h"
#include "platform/file_calls.h"
#include "platform/folders.h"
#include "platform/system_error.h"
#include "store/card_number.h"
#include "store/data_folder.h"
#include "store/entries.h"
#include "store/folder/store_paths.h"
#include "store/postgres/folder_layout.h"
#include "store/postgres/member_rows.h"
#include "store/postgres/pg_cursor.h"

namespace keppora::pg {
namespace {

// The member file and the histories hold members' names and phones: their owner's alone.
constexpr unsigned kOwnerOnly = 0600;
constexpr int kBatch = 20000;

// The rows of kMembersQuery as the GBK bytes of a member file.
Result<std::string> MemberFileBytes(const Rows& members) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(members.count()) * 64);
    for (int row = 0; row < members.count(); ++row) {
        const Result<std::array<std::string, 4>> items = MemberItemsAsGbk(members, row);
        if (!items.ok()) {
            return items.status();
        }
        const auto& [card, name, phone, points] = *items;
        AppendMemberSection(bytes, card, name, phone, points);
    }
    return bytes;
}

// The rows of kLedgerQuery as the GBK bytes of a ledger, each line ending in CR LF.
Result<std::string> LedgerBytes(const Rows& ledger) {
    std::string bytes;
    for (int row = 0; row < ledger.count(); ++row) {
        const Result<std::optional<BookEntry>> entry = EntryOf(ledger, row, 0);
        if (!entry.ok()) {
            return entry.status();
        }
        if (*entry) {
            Result<std::string> line = StoredGbk(LedgerText(**entry));
            if (!line.ok()) {
                return line.status();
            }
            bytes += *line + "\r\n";
        }
    }
    return bytes;
}

// Every card that will name a file must be one a data folder can hold, whatever the database
// holds: a card that could name a path is refused before anything is written.
Status CheckCards(Connection& connection) {
    const Result<Rows> cards = connection.QueryInTransaction(
        "SELECT card FROM keppora_member WHERE has_history OR listed IS NOT NULL");
    if (!cards.ok()) {
        return cards.status();
    }
    std::string refused;
    for (int row = 0; row < cards->count(); ++row) {
        if (Status usable = CheckCardNumber(cards->Text(row, 0)); !usable.ok()) {
            refused += "\n  卡 " + cards->Text(row, 0) + "：" + usable.reason();
        }
    }
    if (!refused.empty()) {
        return Status::Fail(Failure::Refused,
                            "数据库里有不能写成文件的卡号，什么也没有导出：" + refused);
    }
    return Status::Ok();
}

// The ledger, made from its entries batch by batch straight into the new file.
Status WriteLedger(Connection& connection, const std::string& path, std::size_t& lines) {
    return CreateFileAtomicallyWith(
        path,
        [&](FileHandle file) {
            return ForEachBatch(connection, kLedgerQuery, {}, kBatch, [&](const Rows& rows) {
                Result<std::string> bytes = LedgerBytes(rows);
                if (!bytes.ok()) {
                    return bytes.status();
                }
                lines += static_cast<std::size_t>(rows.count());
                return WriteAll(file, *bytes) ? Status::Ok() : Status::Fail("无法写入文件 " + path);
            });
        },
        kOwnerOnly);
}

// Each card's history, made from its entries; the rows come card by card.
Status WriteHistories(Connection& connection, const StorePaths& paths, std::size_t& written) {
    std::string card;
    std::string history;
    const auto finish = [&]() -> Status {
        if (card.empty()) {
            return Status::Ok();
        }
        ++written;
        const Result<std::string> bytes = StoredGbk(history);
        if (!bytes.ok()) {
            return bytes.status();
        }
        return CreateFileAtomically(HistoryPath(paths, card), *bytes, kOwnerOnly);
    };
    Status wrote = ForEachBatch(
        connection,
        "SELECT m.card, m.placeholder, " + std::string(kEntryColumns) +
            " FROM keppora_member m LEFT JOIN keppora_entry e ON e.card = m.card AND e.in_history "
            "LEFT JOIN keppora_entry t ON t.key = e.takes_back WHERE m.has_history "
            "ORDER BY m.card, e.position",
        {}, kBatch, [&](const Rows& rows) -> Status {
            for (int row = 0; row < rows.count(); ++row) {
                if (rows.Text(row, 0) != card) {
                    if (Status done = finish(); !done.ok()) {
                        return done;
                    }
                    card = rows.Text(row, 0);
                    history = rows.Text(row, 1) == "t" ? std::string(kPlaceholderRemark) : "";
                }
                const Result<std::optional<BookEntry>> entry = EntryOf(rows, row, 2);
                if (!entry.ok()) {
                    return entry.status();
                }
                if (*entry) {
                    history += HistoryText(**entry);
                }
            }
            return Status::Ok();
        });
    if (!wrote.ok()) {
        return wrote;
    }
    return finish();
}

Result<ExportedFolder> WriteFolder(Connection& connection, const StorePaths& paths) {
    if (Status usable = CheckCards(connection); !usable.ok()) {
        return usable;
    }
    ExportedFolder counts;
    // The ledger first and the member file last, as a first start makes them: a folder with a
    // member file is a whole one.
    if (Status written = WriteLedger(connection, paths.ledgerPath, counts.ledgerLines);
        !written.ok()) {
        return written;
    }
    if (Status written = WriteHistories(connection, paths, counts.histories); !written.ok()) {
        return written;
    }
    const Result<Rows> members = connection.QueryInTransaction(kMembersQuery);
    if (!members.ok()) {
        return members.status();
    }
    counts.members = static_cast<std::size_t>(members->count());
    const Result<std::string> memberFile = MemberFileBytes(*members);
    if (!memberFile.ok()) {
        return memberFile.status();
    }
    if (Status written = CreateFileAtomically(paths.iniPath, *memberFile, kOwnerOnly);
        !written.ok()) {
        return written;
    }
    return counts;
}

}  // namespace

Result<ExportedFolder> ExportFolder(Connection& connection, const std::string& folder) {
    // A folder not there yet is made, its owner's alone as a data folder is; its parent must be
    // there, so a mistyped path does not make a tree of folders.
    if (Status made = MakeOwnFolder(folder, "无法建立文件夹 "); !made.ok()) {
        return made;
    }
    if (!IsFolder(folder)) {
        return Status::Fail("这不是文件夹：" + folder);
    }
    const StorePaths paths = MakeStorePaths(folder);
    for (const std::string& path : {paths.iniPath, paths.ledgerPath}) {
        if (PathExists(path)) {
            return Status::Fail("文件夹里已经有会员文件或账目了：" + path);
        }
    }
    // One read-only snapshot, so the files agree with each other.
    if (Status begun = connection.Begin(); !begun.ok()) {
        return begun;
    }
    if (Result<Rows> snapshot = connection.QueryInTransaction(
            "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        !snapshot.ok()) {
        connection.Rollback();
        return snapshot.status();
    }
    Result<ExportedFolder> exported = WriteFolder(connection, paths);
    connection.Rollback();  // read only: nothing to commit
    return exported;
}

}  // namespace keppora::pg
