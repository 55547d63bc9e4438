/*
 * Turns an error number into text. Below windows::kWindowsErrorBase the number is an errno given
 * to strerror; above it, the offset is a Windows code described by FormatMessageW.
 */
#include <windows.h>

#include <cstring>

#include "platform/system_error.h"
#include "platform/windows/windows_text.h"

namespace keppora {

std::string SystemOwnErrorText(int error) {
    if (error < windows::kWindowsErrorBase) {
        return std::strerror(error);
    }
    const DWORD code = static_cast<DWORD>(error - windows::kWindowsErrorBase);
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    LocalFree(text);
    // Trailing line breaks, blanks and full stops (ASCII or ideographic) are trimmed so the number
    // reads after the words in brackets. With no words, only the number line is returned.
    while (!words.empty() &&
           (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
            words.back() == L'.' || words.back() == L'。')) {
        words.pop_back();
    }
    const std::string number = "Windows 错误 " + std::to_string(code);
    return words.empty() ? number : windows::Utf8(words) + "（" + number + "）";
}

}  // namespace keppora
