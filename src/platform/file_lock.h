#pragma once

#include <chrono>
#include <string>

#include "platform/status.h"

namespace keppora {

// An exclusive lock on a lock file, held while the object lives. Every program that takes
// the same lock waits its turn; programs that ignore it are not stopped.
class FileLock {
  public:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    int descriptor_;
};

// Takes the lock, creating the lock file if needed, and waits at most `patience` for another
// holder to let go. Where the file system keeps no locks the lock is taken as granted.
Result<FileLock> LockFile(const std::string& path, std::chrono::milliseconds patience);

}  // namespace keppora
