/*
 * Reads the ledger by matching its GBK bytes against GBK encodings of the time stamp's fixed
 * pieces, never decoding a line. ForEachLedgerLine splits the bytes into lines, hands each line
 * ParseLedgerLine reads to the caller and counts the rest; LedgerFileRows runs that walk over a
 * ledger read earlier.
 */
#include "store/folder/ledger_lines.h"

#include <cstring>
#include <string>

#include "platform/numbers.h"
#include "platform/text.h"

namespace keppora {
namespace {

// The fixed pieces of a time stamp as the ledger holds them, in GBK. The digits between them
// are ASCII, which no GBK character contains, so the line is read without decoding it.
struct StampBytes {
    std::string caption = EncodeGbk("当前时间：").bytes;
    std::string year = EncodeGbk("年").bytes;
    std::string month = EncodeGbk("月").bytes;
    std::string day = EncodeGbk("日").bytes;
    std::string hour = EncodeGbk("时").bytes;
    std::string minute = EncodeGbk("分").bytes;
    std::string second = EncodeGbk("秒").bytes;
};

// Built on first use and shared after that, so each piece is encoded once per run.
const StampBytes& Stamp() {
    static const StampBytes bytes;
    return bytes;
}

// ParseLedgerLine requires these two blanks right before the caption and strips them before
// reading the points.
constexpr std::string_view kPointsGap = "  ";

// Reads `minDigits` to `maxDigits` ASCII digits and then `unit`, moving past both.
bool TakeNumber(std::string_view& rest, std::size_t minDigits, std::size_t maxDigits,
                std::string_view unit, int& value) {
    // Digits stop at maxDigits, so for the year in "20261年" four are read, "1年" remains and the
    // unit check fails; at most four digits also keep value far from overflow.
    std::size_t digits = 0;
    value = 0;
    while (digits < rest.size() && digits < maxDigits && rest[digits] >= '0' &&
           rest[digits] <= '9') {
        value = value * 10 + (rest[digits] - '0');
        ++digits;
    }
    if (digits < minDigits || !rest.substr(digits).starts_with(unit)) {
        return false;
    }
    rest.remove_prefix(digits + unit.size());
    return true;
}

// Where the time stamp's caption starts: at the line's first byte from 0x80 up, since the
// points before it are ASCII; npos when it is not there.
std::size_t FindCaption(std::string_view line, std::string_view caption) {
    std::size_t at = 0;
    // For "50  当前时间：..." the scan stops at index 4, the first byte of 当.
    while (at < line.size() && static_cast<unsigned char>(line[at]) < 0x80) {
        ++at;
    }
    return line.substr(at).starts_with(caption) ? at : std::string_view::npos;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool Exists(const DateTime& t) {
    // The month is checked before DaysInMonth indexes kDays with it; the time needs no lower
    // bounds, since TakeNumber never gives a negative value.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

}  // namespace

std::optional<LedgerLine> ParseLedgerLine(std::string_view line) {
    const StampBytes& stamp = Stamp();
    const std::size_t caption = FindCaption(line, stamp.caption);
    if (caption == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view points = line.substr(0, caption);
    if (!points.ends_with(kPointsGap)) {
        return std::nullopt;
    }
    const ParsedInteger number = ToInteger(points.substr(0, points.size() - kPointsGap.size()));
    if (!number.whole()) {
        return std::nullopt;
    }
    LedgerLine read{number.value, {}};
    DateTime& t = read.time;
    std::string_view rest = line.substr(caption + stamp.caption.size());
    // Each step takes one number and its unit in turn: a four-digit year, then one or two digits
    // for each of the rest, with nothing allowed after the seconds.
    if (!TakeNumber(rest, 4, 4, stamp.year, t.year) ||
        !TakeNumber(rest, 1, 2, stamp.month, t.month) ||
        !TakeNumber(rest, 1, 2, stamp.day, t.day) || !TakeNumber(rest, 1, 2, stamp.hour, t.hour) ||
        !TakeNumber(rest, 1, 2, stamp.minute, t.minute) ||
        !TakeNumber(rest, 1, 2, stamp.second, t.second) || !rest.empty() || !Exists(t)) {
        return std::nullopt;
    }
    return read;
}

std::size_t ForEachLedgerLine(std::string_view bytes,
                              const std::function<void(const LedgerLine&)>& take) {
    std::size_t unreadable = 0;
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t end =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                : bytes.size();
        std::string_view line = bytes.substr(0, end);
        // The LF is skipped along with its line, except for a last line without one, where end
        // equals the size and the loop then ends.
        bytes.remove_prefix(end < bytes.size() ? end + 1 : end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // A line that was empty or held only a CR is neither handed on nor counted as unreadable.
        if (line.empty()) {
            continue;
        }
        if (const std::optional<LedgerLine> read = ParseLedgerLine(line)) {
            take(*read);
        } else {
            ++unreadable;
        }
    }
    return unreadable;
}

Result<FileContent> ReadLedger(const StorePaths& paths) {
    return ReadWholeFile(paths.ledgerPath);
}

Result<std::size_t> LedgerFileRows::ForEach(
    const std::function<void(const LedgerRow&)>& take) const {
    LedgerRow row;  // one for every line: the shop and counter stay empty
    // The same row is overwritten for each line, so take must copy anything it keeps.
    return ForEachLedgerLine(ledger_.bytes, [&](const LedgerLine& line) {
        row.time = line.time;
        row.points = line.points;
        take(row);
    });
}

}  // namespace keppora
