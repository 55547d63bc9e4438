/*
 * Opens one file of a folder for this program's own use and keeps it open: the open goes through
 * the folder's descriptor without following a link, refuses anything but a regular file and sets
 * owner-only permissions. The file's device and inode are kept, so that `Replaced` can later tell
 * whether the name now leads to another file. Reads take everything from an offset to the current
 * end. Appends go at the end, can be flushed to disk, and are taken back when they fail. The
 * object owns the descriptor and can only be moved.
 */
#include "store/offline/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_calls.h"
#include "platform/system_error.h"

namespace keppora {
namespace {

constexpr mode_t kOwnerOnly = 0600;

std::string CannotOpen(const std::string& path, const std::string& why) {
    return "无法打开文件 " + path + "：" + why;
}

std::string CannotWrite(const std::string& path, int error) {
    return "无法写入文件 " + path + "：" + SystemErrorText(error);
}

}  // namespace

Result<OwnFile> OwnFile::Open(const Folder& folder, std::string_view name) {
    const std::string path = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(path));
    }
    const std::string plain(name);
    // Without waiting: a FIFO of that name opens at once, and is refused below.
    const int descriptor =
        openat(folder.descriptor(), plain.c_str(),
               O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kOwnerOnly);
    // With O_NOFOLLOW, ELOOP means the name is a symbolic link, so the message reports a link
    // rather than the bare system error.
    if (descriptor < 0) {
        const int error = errno;
        return Status::Fail(CannotOpen(
            path, error == ELOOP ? NotRegularFileText(S_IFLNK) : SystemErrorText(error)));
    }
    struct stat info {};
    std::string why;
    if (fstat(descriptor, &info) != 0) {
        why = SystemErrorText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = NotRegularFileText(info.st_mode);
    } else if ((info.st_mode & 07777) != kOwnerOnly && fchmod(descriptor, kOwnerOnly) != 0) {
        why = SystemErrorText(errno);
    }
    if (!why.empty()) {
        close(descriptor);
        return Status::Fail(CannotOpen(path, why));
    }
    // Reads and writes wait for the disk as any file's do.
    fcntl(descriptor, F_SETFL, O_APPEND);
    // Device and inode are taken from the same fstat that checked the file, so they describe the
    // file that was actually opened.
    return OwnFile(descriptor, path, info.st_dev, info.st_ino);
}

// The moved-from object is left holding -1, so its destructor closes nothing.
OwnFile::OwnFile(OwnFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_) {}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
    // Without this check, a self-move would close its own descriptor and then take that same
    // closed number back.
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

OwnFile::~OwnFile() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

// True when the name cannot be stat'd, or when it names a different device or inode, as after
// another copy replaced the file. A link put in its place counts as replaced, since it is not
// followed.
bool OwnFile::Replaced(const Folder& folder, std::string_view name) const {
    struct stat info {};
    const std::string plain(name);
    return fstatat(folder.descriptor(), plain.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
           info.st_dev != device_ || info.st_ino != inode_;
}

Result<std::uint64_t> OwnFile::Size() const {
    struct stat info {};
    if (fstat(descriptor_, &info) != 0) {
        return Status::Fail("无法读取文件 " + path_ + "：" + SystemErrorText(errno));
    }
    return static_cast<std::uint64_t>(info.st_size);
}

Result<std::string> OwnFile::ReadFrom(std::uint64_t offset) const {
    const Result<std::uint64_t> size = Size();
    if (!size.ok()) {
        return size.status();
    }
    // Size 100 and offset 40 ask for 60 bytes; an offset at or past the end gives an empty string.
    std::string bytes(*size > offset ? *size - offset : 0, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = pread(descriptor_, bytes.data() + filled, bytes.size() - filled,
                                  static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Status::Fail("无法读取文件 " + path_ + "：" + SystemErrorText(errno));
        }
        if (got == 0) {
            break;  // cut meanwhile
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

Status OwnFile::Append(std::string_view bytes, bool flush) {
    // The size before the write is what a failed append cuts back to.
    const Result<std::uint64_t> before = Size();
    if (!before.ok()) {
        return before.status();
    }
    std::size_t written = 0;
    int error = WriteAll(descriptor_, bytes, &written) ? 0 : errno;
    if (error == 0 && flush && fdatasync(descriptor_) != 0) {
        error = errno;
    }
    if (error != 0) {
        // What got in comes out again, so that the next record starts on a line of its own;
        // but only while the file ends with these bytes, never cutting another's line.
        const Result<std::uint64_t> after = Size();
        // Before 500 and 30 bytes written: if the size is now 530, the file is cut back to 500; at
        // 560 another writer has added bytes after ours, and nothing is cut.
        if (written > 0 && after.ok() && *after == *before + written &&
            ftruncate(descriptor_, static_cast<off_t>(*before)) == 0) {
            fdatasync(descriptor_);
        }
        return Status::Fail(CannotWrite(path_, error));
    }
    return Status::Ok();
}

Status OwnFile::CutAt(std::uint64_t size) {
    // The error reported is that of whichever call failed, the cut or the flush.
    if (ftruncate(descriptor_, static_cast<off_t>(size)) != 0 || fdatasync(descriptor_) != 0) {
        return Status::Fail(CannotWrite(path_, errno));
    }
    return Status::Ok();
}

}  // namespace keppora
