/*
 * Reads the member file, then the ledger, and builds the shop report from both; a read that fails
 * ends it before the next one starts.
 */
#include "store/folder/report_reading.h"

#include <utility>

#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"

namespace keppora {

Result<ShopReport> ReadShopReport(const StorePaths& paths, std::chrono::year_month_day today) {
    Result<MemberFile> members = ReadMemberFile(paths);
    if (!members.ok()) {
        // Only the member file's reason gets a prefix; the ledger's failure passes on with its
        // status unchanged.
        return Status::Fail(std::string(kUnreadableMemberFile) + members.reason());
    }
    Result<FileContent> ledger = ReadLedger(paths);
    if (!ledger.ok()) {
        return ledger.status();
    }
    return MakeShopReport(MemberTableOf(std::move(*members)), LedgerFileRows(std::move(*ledger)),
                          today);
}

}  // namespace keppora
