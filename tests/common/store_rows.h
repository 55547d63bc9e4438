#pragma once

// Members and ledger rows for the tests of what works on them (finding a member, the report, the
// exports): as a data folder lists its files' bytes, or a ledger that names its shops.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "store/folder/ledger_lines.h"
#include "store/folder/member_list.h"
#include "store/ledger_rows.h"
#include "store/member_table.h"

namespace keppora::testing {

// The members of a member file's bytes, as a data folder lists them.
inline MemberTable FolderMembers(const std::string& memberFile) {
    return MemberTableOf(MemberFile(FileContent{true, memberFile}));
}

// The rows of a ledger file's bytes, as a data folder reads them.
inline LedgerFileRows FolderLedger(const std::string& ledgerFile) {
    return LedgerFileRows(FileContent{true, ledgerFile});
}

// Ledger rows held in a list, naming their shops and counters as a database's do.
class ListedLedgerRows final : public LedgerRows {
  public:
    ListedLedgerRows(std::vector<LedgerRow> rows, std::size_t unreadable)
        : rows_(std::move(rows)), unreadable_(unreadable) {}

    bool exists() const override { return true; }
    bool namesShops() const override { return true; }
    Result<std::size_t> ForEach(const std::function<void(const LedgerRow&)>& take) const override {
        for (const LedgerRow& row : rows_) {
            take(row);
        }
        return unreadable_;
    }

  private:
    std::vector<LedgerRow> rows_;
    std::size_t unreadable_;
};

}  // namespace keppora::testing
