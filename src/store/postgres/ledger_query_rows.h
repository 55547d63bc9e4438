#pragma once

// The database's ledger as the store's ledger rows, for the report and the exports: each entry in
// the ledger with its time stamp and points as the server keeps them, and the shop and the
// counter that made it. Read through a cursor in batches, so a ledger of a million entries is
// never held whole and no one statement waits long.

#include <optional>
#include <string>

#include "store/ledger_rows.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

class LedgerQueryRows final : public LedgerRows {
  public:
    // The whole chain's ledger, or one shop's.
    LedgerQueryRows(Connection& connection, std::optional<std::string> shop)
        : connection_(&connection), shop_(std::move(shop)) {}

    bool exists() const override { return true; }
    bool namesShops() const override { return true; }
    // An imported line that does not read is counted, as in a ledger file; an imported line
    // names no shop and no counter (the owner's login brought it in, no counter made it).
    Result<std::size_t> ForEach(const std::function<void(const LedgerRow&)>& take) const override;

  private:
    Connection* connection_;
    std::optional<std::string> shop_;
};

}  // namespace keppora::pg
