#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keppora {

enum class NumberForm { Whole, NotANumber, OutOfRange };

struct [[nodiscard]] ParsedInteger {
    std::int32_t value = 0;  // 0 unless form is Whole
    NumberForm form = NumberForm::NotANumber;
    bool whole() const { return form == NumberForm::Whole; }
};

// Optional blanks, an optional sign, digits, optional blanks. Anything else gives 0 and says
// why, so callers that must not guess can refuse the text.
ParsedInteger ToInteger(std::string_view text);

// Plain decimal text, with no fractional part for an integral value.
std::string ToText(double number);

}  // namespace keppora
