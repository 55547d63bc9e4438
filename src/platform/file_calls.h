#pragma once

// The system calls behind an atomic write and an appended line, as one table, so that a test can
// put a full disk or a failing device in their place and see that a failed write leaves the old
// file whole, and the crash test can kill the program right after any one of them. The program
// always uses the system's own.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace keppora {

// Names are relative to the descriptor of an open folder, as openat(2) takes them.
struct FileCalls {
    std::function<int(int folder, const char* name, int flags, mode_t mode)> open;
    std::function<ssize_t(int descriptor, const void* bytes, size_t count)> write;
    std::function<int(int descriptor)> fsync;
    // Both rename within the folder: the first replacing a file of the new name, the second
    // failing on one.
    std::function<int(int folder, const char* from, const char* to)> rename;
    std::function<int(int folder, const char* from, const char* to)> renameKeeping;
    std::function<int(int folder, const char* name)> unlink;
};

// The system's own calls.
FileCalls SystemFileCalls();

// The calls atomic writes make now.
const FileCalls& CurrentFileCalls();

// Writes all the bytes through the current calls, going on after an interrupted call and after
// one that wrote only some of them: the next call then writes the rest or tells why it cannot.
// On failure errno tells why, and `written` (when given) how many bytes got in.
[[nodiscard]] bool WriteAll(int descriptor, std::string_view bytes, std::size_t* written = nullptr);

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
