/*
 * Reads key=value lines from the counter's setting file under the user's config folder: the
 * database connection, and a data folder resolved against the home folder. Each lookup reopens and
 * rescans the file and takes the first uncommented line whose key matches.
 */
#include "app/database_setting.h"

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/ascii.h"
#include "platform/folders.h"

namespace keppora::app {
namespace {

// The value of the setting file's `key=` line; nothing when the file or the line is missing or
// the value empty.
std::optional<std::string> SettingValue(const std::string& settingFile, std::string_view key) {
    std::ifstream file(FsPath(settingFile));
    for (std::string line; std::getline(file, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();  // a file saved with Windows line breaks
        }
        const std::string_view text = TrimBlanks(line);
        // The key is matched as a prefix and must then be followed by optional blanks and '='. For
        // key "database", a line "database-host=x" leaves "-host=x", which fails that test, so the
        // line is skipped.
        if (text.starts_with('#') || !text.starts_with(key)) {
            continue;
        }
        const std::string_view rest = TrimBlanks(text.substr(key.size()));
        if (rest.starts_with('=')) {
            const std::string_view value = TrimBlanks(rest.substr(1));
            // An empty value ends the search with nothing rather than trying later lines.
            return value.empty() ? std::nullopt : std::optional<std::string>(value);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string SettingFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/Keppora/keppora.conf";
}

std::optional<std::string> DatabaseSetting(const std::string& settingFile) {
    return SettingValue(settingFile, "database");
}

std::string CounterFolder(const std::string& settingFile, const std::string& homeFolder,
                          const std::string& userFolder) {
    const std::optional<std::string> named = SettingValue(settingFile, "data-dir");
    if (!named) {
        return userFolder;
    }
    std::filesystem::path folder = FsPath(*named);
    // "~/" is stripped so the rest joins onto the home folder; an absolute named path replaces the
    // home folder in the join, as std::filesystem's operator/ does.
    if (named->starts_with("~/")) {
        folder = FsPath(named->substr(2));
    }
    std::string path = Utf8Path((FsPath(homeFolder) / folder).lexically_normal());
    // Trailing separators are dropped but a lone root is kept: home /h with data-dir ~/till/ gives
    // /h/till.
    while (path.size() > 1 && (path.ends_with('/') || path.ends_with('\\'))) {
        path.pop_back();
    }
    return path;
}

}  // namespace keppora::app
