#pragma once

// INI items in a GBK file. Section, key and value are UTF-8 here.

#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

// The item's value, or empty text when the file, section or key is missing.
std::string ReadIniItem(const std::string& path, std::string_view section, std::string_view key);

// The item's stored bytes (GBK), unconverted; empty when missing. For exact comparisons.
std::string ReadIniItemBytes(const std::string& path, std::string_view section,
                             std::string_view key);

// Sets the item, creating the file, section or key as needed, atomically. Fails with a reason
// when a text holds a character outside GBK (named in the reason), when the item would break
// the file's lines, or when the file cannot be read or replaced.
Status WriteIniItem(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace keppora
