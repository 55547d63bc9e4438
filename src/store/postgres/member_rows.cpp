#include "store/postgres/member_rows.h"

#include "platform/text.h"
#include "store/postgres/folder_layout.h"

namespace keppora::pg {
namespace {

// Only text that GBK holds is ever stored; anything else is kept as it is rather than lost.
std::string Gbk(std::string text) {
    GbkEncoding encoded = EncodeGbk(text);
    return encoded.ok() ? std::move(encoded.bytes) : text;
}

}  // namespace

Result<MemberFile> ReadMembersAsFile(Connection& connection) {
    const Result<Rows> rows =
        connection.Query("SELECT card, name, phone, points FROM keppora_member ORDER BY position");
    if (!rows.ok()) {
        return rows.status();
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(rows->count()) * 64);
    for (int row = 0; row < rows->count(); ++row) {
        AppendMemberSection(bytes, Gbk(rows->Text(row, 0)), Gbk(rows->Text(row, 1)),
                            Gbk(rows->Text(row, 2)), Gbk(rows->Text(row, 3)));
    }
    return MemberFile(FileContent{true, std::move(bytes)});
}

}  // namespace keppora::pg
