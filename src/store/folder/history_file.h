#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/folder/store_paths.h"

namespace keppora {

// The card's history as text for display (UTF-8): empty when the file is missing or holds
// nothing. Fails when the file exists but cannot be read, or the card number cannot be used.
Result<std::string> ReadHistory(const StorePaths& paths, std::string_view card);

// Creates or replaces the card's history file so that it holds exactly the text, in one
// atomic write.
Status CreateHistory(const StorePaths& paths, std::string_view card, std::string_view text);

}  // namespace keppora
