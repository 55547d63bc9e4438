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

// The folder where a counter on a database keeps its own files (the additions it keeps while
// the server is out of reach, the cards it saw, its sign-in hash): the one the setting file's
// `data-dir=` line names, a path that is not absolute (~/ included) being taken from the home
// folder; else the user's own data folder. Decides only; nothing is made or checked.
std::string CounterFolder(const std::string& settingFile, const std::string& homeFolder,
                          const std::string& userFolder);

}  // namespace keppora::app
