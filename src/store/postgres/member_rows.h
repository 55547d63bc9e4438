#pragma once

// The database's members and ledger in the data folder files' own form, so finding a member,
// the report and the exports read them exactly as they read a data folder's.

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"
#include "store/folder/member_file.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// The members in enrolment order, as a member file holds them.
inline constexpr std::string_view kMembersQuery =
    "SELECT card, name, phone, points FROM keppora_member ORDER BY position";
// The ledger's lines in their order.
inline constexpr std::string_view kLedgerQuery =
    "SELECT line FROM keppora_ledger ORDER BY position";

// Text as GBK bytes. Only text GBK holds is ever stored; anything else is kept as it is rather
// than lost.
std::string StoredGbk(std::string_view text);

// The rows of kMembersQuery as the GBK bytes of a member file.
std::string MemberFileBytes(const Rows& members);

// The rows of kLedgerQuery as the GBK bytes of a ledger, each line ending in CR LF.
std::string LedgerBytes(const Rows& ledger);

// Every member, as a member file.
[[nodiscard]] Result<MemberFile> ReadMembersAsFile(Connection& connection);

// The ledger, as the ledger file.
[[nodiscard]] Result<FileContent> ReadLedgerAsFile(Connection& connection);

}  // namespace keppora::pg
