/*
 * Converts text between UTF-8 and UTF-16 with the Win32 code-page calls, and maps Windows error
 * codes onto errno values. Wide and Utf8 each call the converter twice: first with no buffer to
 * learn the length, then into a string of exactly that size. ErrnoOf folds several Windows codes
 * onto each errno value, and SetErrnoFromLastError applies it to the thread's last error, so it
 * has to run before any other call that could overwrite that error.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

#include <cerrno>

namespace keppora::windows {
namespace {

// Codes the cross compiler's headers do not name.
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED
constexpr DWORD kStoppedOnSymlink = 681;    // ERROR_STOPPED_ON_SYMLINK

}  // namespace

std::wstring Wide(std::string_view utf8) {
    // Empty input returns at once, so the converter is never asked to convert zero bytes.
    if (utf8.empty()) {
        return {};
    }
    // With a null buffer and zero size, the call returns only the number of UTF-16 units needed.
    // For example, "é!" is 3 UTF-8 bytes and needs 2 units.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // The string gets exactly that many units and the second call fills it in place. No terminator
    // is counted, because the input length is passed explicitly.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    // This is the same two-pass sizing in the other direction. For example, one surrogate pair
    // needs 4 UTF-8 bytes.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

int ErrnoOf(unsigned long windowsError) {
    switch (windowsError) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_INVALID_ACCESS:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
            return ENOSPC;
        case ERROR_SHARING_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            return EWOULDBLOCK;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME:
        case kStoppedOnSymlink:
            return ELOOP;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
            return EIO;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return EOPNOTSUPP;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            // An unmapped code keeps its low 16 bits on top of the base, so 1450 becomes 0x10000 +
            // 1450 = 66986. Codes that differ only in their high bits therefore map to the same
            // value.
            return kWindowsErrorBase + static_cast<int>(windowsError & 0xFFFF);
    }
}

void SetErrnoFromLastError() {
    errno = ErrnoOf(GetLastError());
}

}  // namespace keppora::windows
