#include "platform/gbk_codec.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/windows_text.h"

namespace keppora {
namespace {

constexpr UINT kGbk = 936;

// Windows maps GBK's user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) and a few unassigned
// codes to the Private Use Area; glibc leaves them unassigned. They are unassigned here too, so
// that a file reads the same on both, and such a character is neither shown nor stored.
bool PrivateUse(wchar_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

bool AnyPrivateUse(const std::wstring& wide) {
    for (const wchar_t c : wide) {
        if (PrivateUse(c)) {
            return true;
        }
    }
    return false;
}

// The length of the UTF-8 sequence its first byte announces; 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Converts the whole text, or nothing: false when any character of it cannot be converted.
bool EncodeAll(std::string_view utf8, std::string& out) {
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, 0);
    if (wideLength <= 0) {
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), wideLength);
    if (AnyPrivateUse(wide)) {
        return false;
    }
    // No best fit (no "a" for "ä"), and a character the code page lacks is told, not replaced.
    BOOL replaced = FALSE;
    const int length = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                           nullptr, 0, nullptr, &replaced);
    if (length <= 0 || replaced) {
        return false;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, out.data() + start,
                        length, nullptr, &replaced);
    return true;
}

bool DecodeAll(std::string_view gbk, std::string& out) {
    const int wideLength = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(),
                                               static_cast<int>(gbk.size()), nullptr, 0);
    if (wideLength <= 0) {
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), static_cast<int>(gbk.size()),
                        wide.data(), wideLength);
    if (AnyPrivateUse(wide)) {
        return false;
    }
    out += windows::Utf8(wide);
    return true;
}

}  // namespace

std::size_t AppendGbkOf(std::string_view utf8, std::string& out) {
    if (utf8.empty() || EncodeAll(utf8, out)) {
        return utf8.size();
    }
    // Somewhere a character fails: the ones before it are taken one by one.
    std::size_t done = 0;
    while (done < utf8.size()) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(utf8[done])), utf8.size() - done);
        if (!EncodeAll(utf8.substr(done, length), out)) {
            break;
        }
        done += length;
    }
    return done;
}

std::size_t AppendUtf8OfGbk(std::string_view gbk, std::string& out) {
    if (gbk.empty() || DecodeAll(gbk, out)) {
        return gbk.size();
    }
    std::size_t done = 0;
    while (done < gbk.size()) {
        const std::size_t length = static_cast<unsigned char>(gbk[done]) >= 0x81 ? 2 : 1;
        if (!DecodeAll(gbk.substr(done, length), out)) {
            break;
        }
        done += length;
    }
    return done;
}

}  // namespace keppora
