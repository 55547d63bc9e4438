#include "store/postgres/member_rows.h"

#include "platform/text.h"
#include "store/postgres/folder_layout.h"

namespace keppora::pg {

std::string StoredGbk(std::string_view text) {
    GbkEncoding encoded = EncodeGbk(text);
    return encoded.ok() ? std::move(encoded.bytes) : std::string(text);
}

std::string MemberFileBytes(const Rows& members) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(members.count()) * 64);
    for (int row = 0; row < members.count(); ++row) {
        AppendMemberSection(bytes, StoredGbk(members.Text(row, 0)), StoredGbk(members.Text(row, 1)),
                            StoredGbk(members.Text(row, 2)), StoredGbk(members.Text(row, 3)));
    }
    return bytes;
}

std::string LedgerBytes(const Rows& ledger) {
    std::string bytes;
    for (int row = 0; row < ledger.count(); ++row) {
        bytes += StoredGbk(ledger.Text(row, 0)) + "\r\n";
    }
    return bytes;
}

Result<MemberFile> ReadMembersAsFile(Connection& connection) {
    const Result<Rows> rows = connection.Query(kMembersQuery);
    if (!rows.ok()) {
        return rows.status();
    }
    return MemberFile(FileContent{true, MemberFileBytes(*rows)});
}

Result<FileContent> ReadLedgerAsFile(Connection& connection) {
    const Result<Rows> rows = connection.Query(kLedgerQuery);
    if (!rows.ok()) {
        return rows.status();
    }
    return FileContent{true, LedgerBytes(*rows)};
}

}  // namespace keppora::pg
