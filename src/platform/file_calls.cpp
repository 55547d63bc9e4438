#include "platform/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace keppora {
namespace {

// Renames only when no file of that name exists, in one step, so a file made meanwhile is never
// replaced. Where the file system has no such rename, a hard link does the same.
int RenameKeeping(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return -1;
    }
    if (link(from, to) != 0) {
        return -1;
    }
    ::unlink(from);
    return 0;
}

FileCalls& Current() {
    static FileCalls calls = SystemFileCalls();
    return calls;
}

}  // namespace

FileCalls SystemFileCalls() {
    return {
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int descriptor, const void* bytes, size_t count) {
            return ::write(descriptor, bytes, count);
        },
        [](int descriptor) { return ::fsync(descriptor); },
        [](const char* from, const char* to) { return std::rename(from, to); },
        &RenameKeeping,
        [](const char* path) { return ::unlink(path); },
    };
}

bool WriteAll(int descriptor, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            Current().write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

const FileCalls& CurrentFileCalls() {
    return Current();
}

ScopedFileCalls::ScopedFileCalls(FileCalls calls) : before_(std::move(Current())) {
    Current() = std::move(calls);
}

ScopedFileCalls::~ScopedFileCalls() {
    Current() = std::move(before_);
}

}  // namespace keppora
