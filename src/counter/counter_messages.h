#pragma once

// What every counter operation shares: the card prefix and the ways it reports to the cashier.

#include <string_view>

#include "platform/screen.h"
#include "platform/status.h"

namespace keppora {

// CardEntryBox's initial content; on its own it means no card was entered.
inline constexpr std::string_view kCardPrefix = "8880";

inline constexpr std::string_view kErrorTitle = "错误";

// Refuses the cashier's input: a modal message with the OK button, titled "错误".
void Refuse(Screen& screen, std::string_view message);

// Tells the cashier a save failed, with the reason.
void ReportSaveFailure(Screen& screen, const Status& status);

}  // namespace keppora
