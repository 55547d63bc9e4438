#pragma once

// What the exports share, whatever the file format: what they read and where they may write.

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "platform/status.h"
#include "store/member_file.h"
#include "store/store_paths.h"

namespace keppora {

enum class ExportKind { Members, Ledger };

// What an export wrote.
struct ExportCounts {
    std::size_t rows = 0;        // below the heading
    std::size_t unreadable = 0;  // ledger lines left out
    std::size_t notWhole = 0;    // members whose 积分 is no whole number, written as text
};

// Told below a members' table, on stderr and in the window when some 积分 is no whole number,
// so that a sum which leaves those out does not go unnoticed; empty when there is none.
std::string NotWholeNote(std::size_t notWhole);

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

}  // namespace keppora
