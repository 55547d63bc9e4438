#pragma once

// What the exports share, whatever the file format: what they read and where they may write.

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/status.h"
#include "platform/text.h"
#include "store/folder/member_file.h"
#include "store/folder/member_list.h"
#include "store/folder/store_paths.h"
#include "store/store.h"

namespace keppora {

// The data folder's file of one kind, read once: the member file, or the ledger's bytes.
struct ExportSource {
    ExportKind kind = ExportKind::Members;
    MemberFile members;
    FileContent ledger;
};

// Reads the file an export to `target` writes out. Fails without reading when `target` lies in
// the data folder: a name chosen by mistake (or a link) must never put a spreadsheet in place
// of vip.ini, the ledger or a card's history.
Result<ExportSource> ReadExportSource(const StorePaths& paths, ExportKind kind,
                                      const std::string& target);

// Whether writing the export replaces a file: only when asked and a file (or a link) is there.
// A new file is made readable by its owner only, as it holds the members' names and phones.
bool ExportReplacesFile(const std::string& path, bool replace);
inline constexpr unsigned kExportFileMode = 0600;

// Writes a row per member into a table of either format (Text, Number, EndRow), as ListMembers
// lists them: card, name and phone as text; a whole 积分 as a number, any other as the file holds
// it, counted in `notWhole` when it is not empty.
template <typename Table>
Exported WriteMemberRows(const MemberFile& members, Table& table) {
    Exported written;
    for (const MemberEntry& member : ListMembers(members)) {
        table.Text(DecodeGbk(member.card));
        table.Text(DecodeGbk(member.name));
        table.Text(DecodeGbk(member.phone));
        if (const ParsedInteger points = ToInteger(member.points); points.whole()) {
            table.Number(points.value);
        } else {
            table.Text(DecodeGbk(member.points));
            written.notWhole += member.points.empty() ? 0 : 1;
        }
        table.EndRow();
        ++written.rows;
    }
    return written;
}

}  // namespace keppora
