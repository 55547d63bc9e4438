#pragma once

// The ledger as a store reads it back, for the report and the exports, whatever keeps it: a data
// folder's ledger file or a database.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/status.h"

namespace keppora {

// One ledger entry: points added, or taken back when negative.
struct LedgerRow {
    DateTime time;
    std::int32_t points = 0;
    // UTF-8; empty where the store does not know them, as in a data folder.
    std::string shop;
    std::string counter;
};

// A store's ledger, handed out row by row rather than held as rows: a ledger of a million lines
// is read once, and each row is written out or summed as it comes.
class LedgerRows {
  public:
    virtual ~LedgerRows() = default;

    // Whether the store keeps a ledger at all: a data folder has none until a shop starts one.
    virtual bool exists() const = 0;

    // Whether the rows name the shop and the counter of their entries: a database's do, a data
    // folder's do not.
    virtual bool namesShops() const = 0;

    // Hands every row that reads to `take`, in the ledger's order, and returns how many lines did
    // not read: those are counted, never guessed at. Fails when the ledger cannot be read (a
    // database out of reach halfway).
    [[nodiscard]] virtual Result<std::size_t> ForEach(
        const std::function<void(const LedgerRow&)>& take) const = 0;

  protected:
    LedgerRows() = default;
    LedgerRows(const LedgerRows&) = default;
    LedgerRows& operator=(const LedgerRows&) = default;
};

}  // namespace keppora
