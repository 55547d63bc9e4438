#include <windows.h>

#include <io.h>

#include "platform/terminal.h"
#include "platform/windows/windows_text.h"

namespace keppora {

void WriteToTerminal(std::FILE* stream, std::string_view text) {
    // A console shows UTF-16 whatever its code page; a pipe or a file gets the UTF-8 as it is.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = windows::Wide(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace keppora
