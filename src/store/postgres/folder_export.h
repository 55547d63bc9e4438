#pragma once

// Writing the database back as the GBK files of a data folder, which the folder store opens as
// it is: vip.ini with the members in their order, each card's history file and the ledger.

#include <cstddef>
#include <string>

#include "platform/status.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

struct ExportedFolder {
    std::size_t members = 0;
    std::size_t histories = 0;
    std::size_t ledgerLines = 0;
};

// Writes into `folder`, made owner-only when it is not there yet (its parent must be), and
// refused when it holds a member file or a ledger already. The administrator password is kept
// only as a hash, so it is not written: the folder's first start asks for one. Read in one
// transaction, so the files agree with each other.
[[nodiscard]] Result<ExportedFolder> ExportFolder(Connection& connection,
                                                  const std::string& folder);

}  // namespace keppora::pg
