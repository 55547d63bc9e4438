#pragma once

// Text crosses into Qt here. Inside the program text is UTF-8, as it is in QString's std::string
// conversions.

#include <QString>
#include <string_view>

namespace keppora::gui {

inline QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace keppora::gui
