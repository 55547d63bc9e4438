/*
 * Converts between text and numbers. ToInteger accepts only a signed decimal that fits 32 bits and
 * tells text that is not a number from a number out of range. ToText prints doubles without an
 * exponent or fraction when they are whole and small enough.
 */
#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ascii.h"

namespace keppora {

ParsedInteger ToInteger(std::string_view text) {
    std::string_view number = TrimBlanks(text);
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    if (number.empty()) {
        return {};
    }
    // Accumulate in 64 bits; more than 10 digits cannot fit 32 bits whatever their value.
    std::int64_t magnitude = 0;
    for (char c : number) {
        if (c < '0' || c > '9') {
            return {};
        }
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one past INT32_MAX so that -2147483648 gets through; stopping here also
        // keeps a long digit string from overflowing 64 bits.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return {0, NumberForm::OutOfRange};
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Rejects +2147483648, which passed the loop only for the negative case.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return {0, NumberForm::OutOfRange};
    }
    return {static_cast<std::int32_t>(value), NumberForm::Whole};
}

std::string ToText(double number) {
    // Whole values under 1e15 go through long long: 3.0 gives "3". Others use %.15g: 0.1 gives
    // "0.1", 1e20 gives "1e+20".
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
        return std::to_string(static_cast<long long>(number));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", number);
    return buffer;
}

}  // namespace keppora
