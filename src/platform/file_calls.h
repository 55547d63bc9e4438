#pragma once

// The system calls behind an atomic write and an appended line, as one table, so that a test can
// put a full disk or a failing device in their place and see that a failed write leaves the old
// file whole, and the crash test can kill the program right after any one of them. The program
// always uses the system's own. A call that fails answers -1 and leaves the reason in errno.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system_files.h"

namespace keppora {

// Names are plain names in the place's folder.
struct FileCalls {
    // Makes a new file of that name, open for writing; fails with EEXIST when there is one.
    std::function<FileHandle(const system_files::Place& place, const std::string& name,
                             unsigned mode)>
        create;
    std::function<std::int64_t(FileHandle file, const void* bytes, std::size_t count)> write;
    std::function<int(FileHandle file)> flush;
    // Both rename within the folder: the first replacing a file of the new name, the second
    // failing on one.
    std::function<int(const system_files::Place& place, const std::string& from,
                      const std::string& to)>
        rename;
    std::function<int(const system_files::Place& place, const std::string& from,
                      const std::string& to)>
        renameKeeping;
    std::function<int(const system_files::Place& place, const std::string& name)> remove;
};

// The system's own calls.
FileCalls SystemFileCalls();

// The calls atomic writes make now.
const FileCalls& CurrentFileCalls();

// Writes all the bytes through the current calls, going on after one that wrote only some of
// them: the next call then writes the rest or tells why it cannot. On failure errno tells why,
// and `written` (when given) how many bytes got in.
[[nodiscard]] bool WriteAll(FileHandle file, std::string_view bytes,
                            std::size_t* written = nullptr);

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
