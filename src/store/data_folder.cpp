#include "store/data_folder.h"

#include <algorithm>

#include "platform/ascii.h"

namespace keppora {

// Names are UTF-8 here, whose bytes from 0x80 up are never half of a letter.
bool IsKeptName(std::string_view fileName) {
    return std::any_of(kKeptNames.begin(), kKeptNames.end(), [&](std::string_view kept) {
        return EqualsIgnoringAsciiCase(fileName, kept);
    });
}

}  // namespace keppora
