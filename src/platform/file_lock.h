#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace keppora {

// An exclusive lock on a lock file, held while the object lives. Every program that takes
// the same lock waits its turn; programs that ignore it are not stopped.
class FileLock {
  public:
    explicit FileLock(FileHandle handle) : handle_(handle) {}
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    FileHandle handle_;
};

// Takes the lock, creating the lock file if needed, and waits at most `patience` for another
// holder to let go. Where the file system keeps no locks the lock is taken as granted.
Result<FileLock> LockFile(const std::string& path, std::chrono::milliseconds patience);

// Takes the lock on a lock file of the folder (made readable by its owner alone when it is
// new; a symbolic link of its name is refused), without waiting: nothing when another holds it.
[[nodiscard]] Result<std::optional<FileLock>> TryLockFileIn(const Folder& folder,
                                                            std::string_view name);

// Takes an exclusive lock on a file open for other uses, waiting at most `patience`; the lock is
// let go by UnlockOpenFile or when the file is closed. `busy` is the reason given when another
// still holds it then.
[[nodiscard]] Status LockOpenFile(FileHandle file, const std::string& shown,
                                  std::chrono::milliseconds patience, const Status& busy);
void UnlockOpenFile(FileHandle file);

}  // namespace keppora
