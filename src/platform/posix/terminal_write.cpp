/*
 * Writes text as raw bytes and flushes at once, so it shows immediately.
 */
#include "platform/terminal.h"

namespace keppora {

void WriteToTerminal(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace keppora
