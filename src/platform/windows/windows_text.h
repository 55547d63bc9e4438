#pragma once

// UTF-8 and the UTF-16 that Windows' own calls take, for the Windows half of the platform layer.

#include <string>
#include <string_view>

namespace keppora::windows {

// Invalid UTF-8 turns into U+FFFD: a path that could not be told is then not found.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// Windows' error code turned into the errno value of the same meaning; codes without one keep
// their own number above kWindowsErrorBase, and system_error.h tells them by the system's words.
int ErrnoOf(unsigned long windowsError);
// Sets errno from GetLastError().
void SetErrnoFromLastError();

inline constexpr int kWindowsErrorBase = 0x10000;

}  // namespace keppora::windows
