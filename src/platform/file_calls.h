#pragma once

// The system calls behind an atomic write, as one table, so that a test can put a full disk or
// a failing device in their place and see that a failed write leaves the old file whole. The
// program always uses the system's own.

#include <sys/types.h>

#include <functional>
#include <string_view>

namespace keppora {

struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int descriptor, const void* bytes, size_t count)> write;
    std::function<int(int descriptor)> fsync;
    std::function<int(const char* from, const char* to)> rename;         // replacing the target
    std::function<int(const char* from, const char* to)> renameKeeping;  // failing on a target
    std::function<int(const char* path)> unlink;
};

// The system's own calls.
FileCalls SystemFileCalls();

// The calls atomic writes make now.
const FileCalls& CurrentFileCalls();

// Writes all the bytes through the current calls, going on after an interrupted call. On
// failure errno tells why.
[[nodiscard]] bool WriteAll(int descriptor, std::string_view bytes);

// Puts other calls in place while it lives; the ones before come back after.
class ScopedFileCalls {
  public:
    explicit ScopedFileCalls(FileCalls calls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

  private:
    FileCalls before_;
};

}  // namespace keppora
