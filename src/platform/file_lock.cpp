#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/system_error.h"

namespace keppora {
namespace {

bool LocksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) {
        close(descriptor_);  // closing lets go of the lock
    }
}

Result<FileLock> LockFile(const std::string& path, std::chrono::milliseconds patience) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return Status::Fail("无法锁定文件 " + path + "：" + SystemErrorText(errno));
    }
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 || LocksUnsupported(errno)) {
            return FileLock(descriptor);
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
            close(descriptor);
            return Status::Fail(error == EWOULDBLOCK
                                    ? "文件正被另一个程序使用，请稍后再试"
                                    : "无法锁定文件 " + path + "：" + SystemErrorText(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace keppora
