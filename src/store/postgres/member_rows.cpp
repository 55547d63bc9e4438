#include "store/postgres/member_rows.h"

#include "platform/text.h"

namespace keppora::pg {
namespace {

// Only text that GBK holds is ever stored; anything else is kept as it is rather than lost.
void AppendGbk(std::string& bytes, std::string_view text) {
    GbkEncoding encoded = EncodeGbk(text);
    bytes += encoded.ok() ? encoded.bytes : std::string(text);
}

}  // namespace

Result<MemberFile> ReadMembersAsFile(Connection& connection) {
    const Result<Rows> rows =
        connection.Query("SELECT card, name, phone, points FROM keppora_member ORDER BY position");
    if (!rows.ok()) {
        return rows.status();
    }
    const std::string_view keys[] = {kNameKey, kPhoneKey, kPointsKey};
    const GbkEncoding gbkKeys[] = {EncodeGbk(keys[0]), EncodeGbk(keys[1]), EncodeGbk(keys[2])};
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(rows->count()) * 64);
    for (int row = 0; row < rows->count(); ++row) {
        bytes += '[';
        AppendGbk(bytes, rows->Text(row, 0));
        bytes += "]\r\n";
        for (int item = 0; item < 3; ++item) {
            bytes += gbkKeys[item].bytes;
            bytes += '=';
            AppendGbk(bytes, rows->Text(row, item + 1));
            bytes += "\r\n";
        }
    }
    return MemberFile(FileContent{true, std::move(bytes)});
}

}  // namespace keppora::pg
