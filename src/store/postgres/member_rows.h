#pragma once

// The database's members in the member file's own form, so finding a member and the report
// read them exactly as they read a data folder's.

#include "platform/status.h"
#include "store/folder/member_file.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// Every member in enrolment order, as the GBK bytes of a member file.
[[nodiscard]] Result<MemberFile> ReadMembersAsFile(Connection& connection);

}  // namespace keppora::pg
