#pragma once

// Reading the ledger back. Each line the counter writes is the points as typed, two blanks and
// the clock's caption, "当前时间：" and the date and time, for example
// "50  当前时间：2026年12月13日13时28分45秒"; a taken-back entry has negative points.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "store/folder/store_paths.h"
#include "store/ledger_rows.h"

namespace keppora {

struct LedgerLine {
    std::int32_t points = 0;
    DateTime time;
};

// One line's GBK bytes, without its line break. A line of any other shape, or with a date or
// time that does not exist, gives nothing: a line is never guessed at.
std::optional<LedgerLine> ParseLedgerLine(std::string_view line);

// Hands every line of the ledger's bytes that reads to `take`, in file order, and returns how
// many lines did not read. Lines end with CR LF (or LF alone); empty lines hold no entry and
// are skipped, and a last line without its line break still counts.
std::size_t ForEachLedgerLine(std::string_view bytes,
                              const std::function<void(const LedgerLine&)>& take);

// The ledger's bytes. A missing ledger is no failure: `exists` is then false.
Result<FileContent> ReadLedger(const StorePaths& paths);

// The ledger's bytes as the store's ledger rows, each line read as ForEachLedgerLine reads it,
// as it comes. A data folder's ledger names no shop.
class LedgerFileRows final : public LedgerRows {
  public:
    explicit LedgerFileRows(FileContent ledger) : ledger_(std::move(ledger)) {}

    bool exists() const override { return ledger_.exists; }
    bool namesShops() const override { return false; }
    Result<std::size_t> ForEach(const std::function<void(const LedgerRow&)>& take) const override;

  private:
    FileContent ledger_;
};

}  // namespace keppora
