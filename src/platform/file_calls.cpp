#include "platform/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat, renameat2
#include <utility>

namespace keppora {
namespace {

// Renames only when no file of that name exists, in one step, so a file made meanwhile is never
// replaced. Where the file system has no such rename, a hard link does the same.
int RenameKeeping(int folder, const char* from, const char* to) {
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return -1;
    }
    if (linkat(folder, from, folder, to, 0) != 0) {
        return -1;
    }
    unlinkat(folder, from, 0);
    return 0;
}

FileCalls& Current() {
    static FileCalls calls = SystemFileCalls();
    return calls;
}

}  // namespace

FileCalls SystemFileCalls() {
    return {
        [](int folder, const char* name, int flags, mode_t mode) {
            return ::openat(folder, name, flags, mode);
        },
        [](int descriptor, const void* bytes, size_t count) {
            return ::write(descriptor, bytes, count);
        },
        [](int descriptor) { return ::fsync(descriptor); },
        [](int folder, const char* from, const char* to) {
            return ::renameat(folder, from, folder, to);
        },
        &RenameKeeping,
        [](int folder, const char* name) { return ::unlinkat(folder, name, 0); },
    };
}

bool WriteAll(int descriptor, std::string_view bytes, std::size_t* written) {
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t count = Current().write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    if (written != nullptr) {
        *written = done;
    }
    return ok;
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
