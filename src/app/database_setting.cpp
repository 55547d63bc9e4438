#include "app/database_setting.h"

#include <QStandardPaths>
#include <fstream>
#include <string_view>

#include "platform/ascii.h"

namespace keppora::app {

std::string SettingFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/Keppora/keppora.conf";
}

std::optional<std::string> DatabaseSetting(const std::string& settingFile) {
    std::ifstream file(settingFile);
    constexpr std::string_view kKey = "database";
    for (std::string line; std::getline(file, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();  // a file saved with Windows line breaks
        }
        const std::string_view text = TrimBlanks(line);
        if (text.starts_with('#') || !text.starts_with(kKey)) {
            continue;
        }
        const std::string_view rest = TrimBlanks(text.substr(kKey.size()));
        if (rest.starts_with('=')) {
            const std::string_view value = TrimBlanks(rest.substr(1));
            return value.empty() ? std::nullopt : std::optional<std::string>(value);
        }
    }
    return std::nullopt;
}

}  // namespace keppora::app
