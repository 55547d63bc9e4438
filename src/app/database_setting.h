#pragma once

#include <optional>
#include <string>

namespace keppora::app {

// The counter's setting file, ~/.config/Keppora/keppora.conf on Linux.
std::string SettingFile();

// The connection named by the setting file's `database=` line, so that a counter on a database
// starts without options; nothing when the file or the line is missing or empty. Lines that
// start with # are comments.
std::optional<std::string> DatabaseSetting(const std::string& settingFile);

}  // namespace keppora::app
