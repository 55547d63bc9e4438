/*
 * Falls back to the C library's strerror text for errno values.
 */
#include <cstring>

#include "platform/system_error.h"

namespace keppora {

std::string SystemOwnErrorText(int error) {
    return std::strerror(error);
}

}  // namespace keppora
