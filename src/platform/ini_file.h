#pragma once

// INI files in GBK. Section, key and value are UTF-8 here.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"

namespace keppora {

// The file's bytes; a missing file is no failure. Fails with a reason when the file exists
// but cannot be read, or when it starts with the byte-order mark of UTF-16 or UTF-8: such a
// file, re-saved by a text editor, would read as empty and a GBK write would corrupt it.
Result<FileContent> ReadIniFile(const std::string& path);

// The values of several keys of one section of such content; empty text for a missing one.
std::vector<std::string> ReadIniValues(std::string_view content, std::string_view section,
                                       std::span<const std::string_view> keys);

struct IniItem {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Sets the items in the content that ReadIniFile gave and replaces the file with the result
// in one atomic write; writes nothing when every item already holds its value. Gives the
// content the file now holds. Fails, writing nothing, when a text holds a character GBK
// cannot hold (named in the reason), when an item would not read back as set, or when the
// file cannot be replaced.
Result<std::string> WriteIniItems(const std::string& path, std::string_view content,
                                  std::span<const IniItem> items);

}  // namespace keppora
