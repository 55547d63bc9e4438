/*
 * Takes exclusive locks on files through system_files. LockFile and LockOpenFile retry through
 * TakeLock until a deadline, while TryLockFileIn tries once and answers a held lock with nothing
 * rather than a failure. A FileLock owns the handle it is given and lets go of the lock by closing
 * it, and each failure becomes a Status that names the file.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/system_error.h"

namespace keppora {

namespace sf = system_files;

namespace {

std::string CannotLock(const std::string& shown, int error) {
    return "无法锁定文件 " + shown + "：" + SystemErrorText(error);
}

// Tries the lock until it is taken, another holds it past `patience`, or it fails otherwise:
// 0, EWOULDBLOCK or the error.
int TakeLock(FileHandle file, std::chrono::milliseconds patience, std::chrono::milliseconds pause) {
    // The deadline is fixed before the first try, so a patience of zero still makes exactly one
    // attempt.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (sf::TryLock(file)) {
            return 0;
        }
        const int error = errno;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
            return error;
        }
        // With the 20 ms pause of LockFile, a patience of 1000 ms means at most about fifty tries
        // before it gives up.
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace

// The moved-from lock keeps kNoFile, so only this object closes the handle.
FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoFile)) {}

FileLock::~FileLock() {
    sf::Close(handle_);  // closing lets go of the lock
}

Result<FileLock> LockFile(const std::string& path, std::chrono::milliseconds patience) {
    const FileHandle file =
        sf::Open(sf::kNoFolder, path, {sf::Access::ReadWrite, sf::Create::IfMissing, 0666});
    if (file == kNoFile) {
        return Status::Fail(CannotLock(path, errno));
    }
    const int error = TakeLock(file, patience, std::chrono::milliseconds(20));
    if (error != 0) {
        // Closed before returning, so a failed attempt leaves no lock file open.
        sf::Close(file);
        return Status::Fail(error == EWOULDBLOCK ? "文件正被另一个程序使用，请稍后再试"
                                                 : CannotLock(path, error));
    }
    return FileLock(file);
}

Result<std::optional<FileLock>> TryLockFileIn(const Folder& folder, std::string_view name) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    const FileHandle file = sf::Open(folder.place(), std::string(name),
                                     {sf::Access::ReadWrite, sf::Create::IfMissing, 0600, false});
    if (file == kNoFile) {
        return Status::Fail("无法打开文件 " + shown + "：" + SystemErrorText(errno));
    }
    // Tried once with no wait: EWOULDBLOCK means another holds the lock, which is the empty answer
    // rather than a failure.
    if (!sf::TryLock(file)) {
        const int error = errno;
        sf::Close(file);
        if (error == EWOULDBLOCK) {
            return std::optional<FileLock>();
        }
        return Status::Fail(CannotLock(shown, error));
    }
    return std::optional<FileLock>(FileLock(file));
}

Status LockOpenFile(FileHandle file, const std::string& shown, std::chrono::milliseconds patience,
                    const Status& busy) {
    const int error = TakeLock(file, patience, std::chrono::milliseconds(5));
    if (error == 0) {
        return Status::Ok();
    }
    return error == EWOULDBLOCK ? busy : Status::Fail(CannotLock(shown, error));
}

void UnlockOpenFile(FileHandle file) {
    sf::Unlock(file);
}

}  // namespace keppora
