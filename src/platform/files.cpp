#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/atomic_write.h"
#include "platform/file_calls.h"
#include "platform/system_error.h"

namespace keppora {

namespace {

std::string CannotRead(const std::string& path, int error) {
    return "无法读取文件 " + path + "：" + SystemErrorText(error);
}

// Reads from the descriptor to its end. `sizeHint` is how many bytes are expected; the file
// may still grow or shrink while it is read.
bool ReadToEnd(int descriptor, std::size_t sizeHint, std::string& out, int& error) {
    out.resize(sizeHint + 1);  // one spare byte shows the end without a second call
    std::size_t filled = 0;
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
            out.clear();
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

std::string CannotWrite(const std::string& path, int error) {
    return "无法写入文件 " + path + "：" + SystemErrorText(error);
}

// A file opened and found to be a regular file, or why it is not.
struct OpenedRegular {
    int descriptor = -1;
    std::size_t size = 0;  // when opened
    bool missing = false;
    std::string why;  // when neither opened nor missing
};

// Opens `name` relative to `folder` (or a path, with AT_FDCWD) without waiting: a FIFO opens at
// once, and is then refused with anything else that is no regular file. With O_NOFOLLOW in
// `flags` a symbolic link is refused too.
OpenedRegular OpenRegular(int folder, const char* name, int flags) {
    OpenedRegular opened;
    opened.descriptor = openat(folder, name, flags | O_CLOEXEC | O_NONBLOCK);
    if (opened.descriptor < 0) {
        const int error = errno;
        opened.missing = error == ENOENT;
        opened.why = error == ELOOP && (flags & O_NOFOLLOW) != 0 ? NotRegularFileText(S_IFLNK)
                                                                 : SystemErrorText(error);
        return opened;
    }
    struct stat info {};
    if (fstat(opened.descriptor, &info) != 0) {
        opened.why = SystemErrorText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        opened.why = NotRegularFileText(info.st_mode);
    }
    if (!opened.why.empty()) {
        close(opened.descriptor);
        opened.descriptor = -1;
    }
    opened.size = static_cast<std::size_t>(info.st_size);
    return opened;
}

Result<FileContent> ReadRegular(int folder, const char* name, int flags, const std::string& shown) {
    const OpenedRegular opened = OpenRegular(folder, name, O_RDONLY | flags);
    if (opened.missing) {
        return FileContent{};
    }
    if (opened.descriptor < 0) {
        return Status::Fail("无法读取文件 " + shown + "：" + opened.why);
    }
    FileContent content{true, {}};
    int error = 0;
    const bool read = ReadToEnd(opened.descriptor, opened.size, content.bytes, error);
    close(opened.descriptor);
    if (!read) {
        return Status::Fail(CannotRead(shown, error));
    }
    return content;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string NotAPlainNameText(std::string_view path) {
    return "不能使用的文件名：" + std::string(path);
}

std::string NotRegularFileText(unsigned mode) {
    if (S_ISDIR(mode)) {
        return SystemErrorText(EISDIR);
    }
    if (S_ISLNK(mode)) {
        return "这是一个符号链接，不是文件";
    }
    return "这不是普通文件";
}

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

Result<FileContent> ReadWholeFile(const std::string& path) {
    return ReadRegular(AT_FDCWD, path.c_str(), 0, path);
}

Status WriteNewFile(const std::string& path, std::string_view bytes, unsigned mode) {
    return CreateFileAtomically(path, bytes, mode);
}

Status CreateFileIfMissing(const std::string& path, unsigned mode) {
    const int descriptor =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (descriptor < 0) {
        return errno == EEXIST ? Status::Ok() : Status::Fail(CannotWrite(path, errno));
    }
    const bool synced = fsync(descriptor) == 0;
    const int error = errno;
    close(descriptor);
    return synced ? Status::Ok() : Status::Fail(CannotWrite(path, error));
}

Result<Folder> Folder::Open(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return Status::Fail("无法打开文件夹 " + path + "：" + SystemErrorText(errno));
    }
    return Folder(descriptor, path);
}

Folder::Folder(Folder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

std::string Folder::PathOf(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

Result<FileContent> ReadRegularFile(const Folder& folder, std::string_view name) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    return ReadRegular(folder.descriptor(), std::string(name).c_str(), O_NOFOLLOW, shown);
}

Result<std::optional<std::uint64_t>> RegularFileSize(const Folder& folder, std::string_view name) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    struct stat info {};
    if (fstatat(folder.descriptor(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return std::optional<std::uint64_t>();
        }
        return Status::Fail(CannotRead(shown, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Status::Fail("无法读取文件 " + shown + "：" + NotRegularFileText(info.st_mode));
    }
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(info.st_size));
}

File::File(OpenState state, int descriptor, std::string path, std::string reason)
    : state_(state), descriptor_(descriptor), path_(std::move(path)), reason_(std::move(reason)) {}

File::File(File&& other) noexcept
    : state_(other.state_),
      descriptor_(other.descriptor_),
      path_(std::move(other.path_)),
      reason_(std::move(other.reason_)) {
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
        path_ = std::move(other.path_);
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

File OpenForAppending(const Folder& folder, std::string_view name) {
    std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return File(OpenState::Failed, -1, shown, NotAPlainNameText(shown));
    }
    const OpenedRegular opened =
        OpenRegular(folder.descriptor(), std::string(name).c_str(), O_RDWR | O_APPEND | O_NOFOLLOW);
    if (opened.missing) {
        return File(OpenState::Missing, -1, shown, "文件不存在：" + shown);
    }
    if (opened.descriptor < 0) {
        std::string reason = "无法打开文件 " + shown + "：" + opened.why;
        return File(OpenState::Failed, -1, std::move(shown), std::move(reason));
    }
    return File(OpenState::Opened, opened.descriptor, std::move(shown), {});
}

Status WriteTextLine(File& file, std::string_view bytes) {
    if (!file.opened()) {
        return Status::Fail(file.reason().empty() ? std::string("文件没有打开") : file.reason());
    }
    const int descriptor = file.descriptor();
    struct stat before {};
    if (fstat(descriptor, &before) != 0) {
        return Status::Fail(CannotWrite(file.path(), errno));
    }
    std::string line;
    line.reserve(bytes.size() + 2);
    line.append(bytes).append("\r\n");

    // A write that falls short (the disk or the file's size limit reached) is taken up again, so
    // the next one tells which it was.
    std::size_t written = 0;
    int error = WriteAll(descriptor, line, &written) ? 0 : errno;
    if (error == 0 && CurrentFileCalls().fsync(descriptor) != 0) {
        error = errno;
    }
    if (error != 0) {
        // Whatever part of the line got in comes out again, so the next entry starts on a
        // line of its own; but only while the file still ends with our bytes, never cutting a
        // line that another program appended since.
        struct stat after {};
        if (written > 0 && fstat(descriptor, &after) == 0 &&
            after.st_size == before.st_size + static_cast<off_t>(written) &&
            ftruncate(descriptor, before.st_size) == 0) {
            fsync(descriptor);
        }
        return Status::Fail(CannotWrite(file.path(), error));
    }
    return Status::Ok();
}

Result<std::optional<std::uint64_t>> FileSize(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::optional<std::uint64_t>();
        }
        return Status::Fail(CannotRead(path, errno));
    }
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(info.st_size));
}

namespace {

// Whether the file holds `bytes` from `offset` on, and how many of them it holds there.
bool ReadBack(int descriptor, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t got = pread(descriptor, out.data() + filled, length - filled,
                                  static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

Status AppendLineOnce(const Folder& folder, std::string_view name, std::uint64_t offset,
                      std::string_view bytes) {
    // Read and write: what the file holds at `offset` is read back before anything is written.
    File file = OpenForAppending(folder, name);
    if (file.state() == OpenState::Missing) {
        return Status::Ok();  // nothing to append to
    }
    if (!file.opened()) {
        return Status::Fail(file.reason());
    }
    const int descriptor = file.descriptor();
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        return Status::Fail(CannotRead(file.path(), errno));
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string line(bytes);
    line += "\r\n";
    if (size > offset) {
        const std::size_t there =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, line.size()));
        std::string held;
        if (!ReadBack(descriptor, offset, there, held)) {
            return Status::Fail(CannotRead(file.path(), errno == 0 ? EIO : errno));
        }
        if (held == std::string_view(line).substr(0, there)) {
            if (there == line.size()) {
                return Status::Ok();  // there already
            }
            if (ftruncate(descriptor, static_cast<off_t>(offset)) != 0) {
                return Status::Fail(CannotWrite(file.path(), errno));
            }
        }
    }
    return WriteTextLine(file, bytes);
}

}  // namespace keppora
