#pragma once

// What every counter operation shares: the card prefix and the ways it reports to the cashier.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/status.h"

namespace keppora {

// CardEntryBox's initial content; on its own it means no card was entered.
inline constexpr std::string_view kCardPrefix = "8880";

// Refuses the cashier's input: a modal message with the OK button, titled "错误".
void Refuse(Screen& screen, std::string_view message);

// Tells the cashier the member file could not be read, with the reason; nothing was changed.
void ReportUnreadableMemberFile(Screen& screen, const Status& status);

// Messages for the cashier held back while the member file is locked and shown once it is
// let go, so that another program never waits on a cashier reading a message.
class HeldMessages {
  public:
    void Refuse(std::string_view message);
    void ReportSaveFailure(const Status& status);
    void Add(std::string text, std::string title);

    // Shows the held messages in turn, and forgets them.
    void ShowOn(Screen& screen);

  private:
    std::vector<std::pair<std::string, std::string>> messages_;  // text, title
};

// Tells the cashier, in one message, that the change went through (`done`) while one or more
// of its records (history, ledger) could not be saved. Returns false when every record was
// saved and nothing was shown.
bool ReportRecordFailures(Screen& screen, std::string_view done,
                          std::initializer_list<const Status*> records);

}  // namespace keppora
