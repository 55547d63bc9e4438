#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/atomic_write.h"

namespace keppora {

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string CannotRead(const std::string& path, int error) {
    return "无法读取文件 " + path + "：" + ErrorText(error);
}

Status NotOpened(const File& file) {
    return Status::Fail(file.reason().empty() ? std::string("文件没有打开") : file.reason());
}

// Appends everything from the descriptor's position to its end. `sizeHint` is how many bytes
// are expected; the file may still grow or shrink while it is read.
bool ReadToEnd(int descriptor, std::size_t sizeHint, std::string& out, int& error) {
    const std::size_t start = out.size();
    out.resize(start + sizeHint + 1);  // one spare byte shows the end without a second call
    std::size_t filled = start;
    for (;;) {
        if (filled == out.size()) {
            out.resize(out.size() + out.size() / 2 + 4096);
        }
        const ssize_t got = read(descriptor, out.data() + filled, out.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            out.resize(start);
            return false;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    return true;
}

}  // namespace

std::string RunDirectory() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return ".";
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    path.resize(slash);  // the root directory becomes "", so that "/name" still works
    return path;
}

File::File(OpenState state, int descriptor, std::string reason)
    : state_(state), descriptor_(descriptor), reason_(std::move(reason)) {}

File::File(File&& other) noexcept
    : state_(other.state_), descriptor_(other.descriptor_), reason_(std::move(other.reason_)) {
    other.state_ = OpenState::Failed;
    other.descriptor_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        state_ = other.state_;
        descriptor_ = other.descriptor_;
        reason_ = std::move(other.reason_);
        other.state_ = OpenState::Failed;
        other.descriptor_ = -1;
    }
    return *this;
}

File::~File() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

File OpenFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor >= 0) {
        return File(OpenState::Opened, descriptor, {});
    }
    const int error = errno;
    if (error == ENOENT) {
        return File(OpenState::Missing, -1, "文件不存在：" + path);
    }
    return File(OpenState::Failed, -1, "无法打开文件 " + path + "：" + ErrorText(error));
}

Status MoveToFileEnd(File& file) {
    if (!file.opened()) {
        return NotOpened(file);
    }
    if (lseek(file.descriptor(), 0, SEEK_END) < 0) {
        return Status::Fail("无法移到文件末尾：" + ErrorText(errno));
    }
    return Status::Ok();
}

FileBytes ReadText(File& file) {
    FileBytes result;
    if (!file.opened()) {
        result.status = NotOpened(file);
        return result;
    }
    std::size_t expected = 0;
    struct stat info {};
    const off_t position = lseek(file.descriptor(), 0, SEEK_CUR);
    if (fstat(file.descriptor(), &info) == 0 && position >= 0 && info.st_size > position) {
        expected = static_cast<std::size_t>(info.st_size - position);
    }
    int error = 0;
    if (!ReadToEnd(file.descriptor(), expected, result.bytes, error)) {
        result.status = Status::Fail("无法读取文件：" + ErrorText(error));
    }
    return result;
}

Status WriteTextLine(File& file, std::string_view bytes) {
    if (!file.opened()) {
        return NotOpened(file);
    }
    std::string line;
    line.reserve(bytes.size() + 2);
    line.append(bytes);
    line.append("\r\n");
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count =
            write(file.descriptor(), line.data() + written, line.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::Fail("无法写入文件：" + ErrorText(errno));
        }
        written += static_cast<std::size_t>(count);
    }
    return Status::Ok();
}

Status WriteWholeFile(const std::string& path, std::string_view bytes) {
    return ReplaceFileAtomically(path, bytes);
}

WholeFile ReadWholeFile(const std::string& path) {
    WholeFile result;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT) {
            result.state = OpenState::Missing;
        } else {
            result.state = OpenState::Failed;
            result.reason = CannotRead(path, error);
        }
        return result;
    }
    struct stat info {};
    std::size_t expected = 0;
    if (fstat(descriptor, &info) == 0 && info.st_size > 0) {
        expected = static_cast<std::size_t>(info.st_size);
    }
    int error = 0;
    if (ReadToEnd(descriptor, expected, result.bytes, error)) {
        result.state = OpenState::Opened;
    } else {
        result.state = OpenState::Failed;
        result.reason = CannotRead(path, error);
    }
    close(descriptor);
    return result;
}

}  // namespace keppora
