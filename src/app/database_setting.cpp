#include "app/database_setting.h"

#include <QStandardPaths>
#include <fstream>
#include <string_view>

namespace keppora::app {
namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string SettingFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
           "/Keppora/keppora.conf";
}

std::optional<std::string> DatabaseSetting(const std::string& settingFile) {
    std::ifstream file(settingFile);
    constexpr std::string_view kKey = "database";
    for (std::string line; std::getline(file, line);) {
        const std::string_view text = Trimmed(line);
        if (text.starts_with('#') || !text.starts_with(kKey)) {
            continue;
        }
        const std::string_view rest = Trimmed(text.substr(kKey.size()));
        if (rest.starts_with('=')) {
            const std::string_view value = Trimmed(rest.substr(1));
            return value.empty() ? std::nullopt : std::optional<std::string>(value);
        }
    }
    return std::nullopt;
}

}  // namespace keppora::app
