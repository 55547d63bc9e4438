#pragma once

// INI content as GBK bytes, read and changed the way the Windows profile API does it on
// Chinese Windows: a lead byte 0x81-0xFE and the byte after it are one character, so a
// trail byte that looks like '[', ']', '=', ';' or an ASCII letter is never syntax and is
// never case-folded. Section and key names match with ASCII letters case-insensitive.

#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

// The value of the first matching key in the first matching section, or nothing.
std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key);

// Refuses names and values that would break the file's line structure: CR, LF or NUL
// anywhere, or ']' in a section name.
Status CheckIniItem(std::string_view section, std::string_view key, std::string_view value);

// The content with the item set. Every byte outside the changed or added line stays as it
// was. Nothing when the item already holds the value, so the caller need not compare the whole
// file to know. The item must have passed CheckIniItem.
std::optional<std::string> SetIniValue(std::string_view content, std::string_view section,
                                       std::string_view key, std::string_view value);

}  // namespace keppora
