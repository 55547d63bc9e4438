#pragma once

// Writing the database back as the GBK files of a data folder, which the folder store opens as
// it is: vip.ini with the members in their order, each card's history file and the ledger.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/status.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

struct ExportedFolder {
    std::size_t members = 0;
    std::size_t histories = 0;
    std::size_t ledgerLines = 0;
};

// Writes into `folder`, which must exist and hold no member file or ledger. The administrator
// password is kept only as a hash, so it is not written: the folder's first start asks for one.
// Read in one transaction, so the files agree with each other.
// Without `histories`, only the member file and the ledger are written.
[[nodiscard]] Result<ExportedFolder> ExportFolder(Connection& connection, const std::string& folder,
                                                  bool histories = true);

// A data folder's files as the database holds them, in memory: the member file, the ledger and
// each card's history (GBK bytes).
struct FolderBytes {
    std::string members;
    std::string ledger;
    std::vector<std::pair<std::string, std::string>> histories;  // card, history
    ExportedFolder counts;
};

// The member file and the ledger (no histories), read in one snapshot, for the table exports.
[[nodiscard]] Result<FolderBytes> FolderFiles(Connection& connection);

}  // namespace keppora::pg
