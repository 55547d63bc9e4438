#include "platform/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/system_error.h"

namespace keppora {
namespace {

std::string WhatItIs(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "是符号链接";
    }
    if (S_ISDIR(mode)) {
        return "是文件夹";
    }
    if (S_ISFIFO(mode)) {
        return "是管道（FIFO）";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "是设备";
    }
    if (S_ISSOCK(mode)) {
        return "是套接字";
    }
    return "不是普通文件";
}

std::string CannotRead(std::string_view name, int error) {
    return std::string(name) + "：无法读取（" + SystemErrorText(error) + "）";
}

}  // namespace

RegularFile::RegularFile(RegularFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      name_(std::move(other.name_)),
      size_(other.size_) {}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

Result<std::string> RegularFile::ReadAll(std::uint64_t limit) {
    if (size_ > limit) {
        return Status::Fail(name_ + "：文件太大（超过 " + std::to_string(limit) + " 字节）");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size_));
    // A piece as large as the file was when opened (and a byte more, to find its end), so a
    // small file does not cost a buffer of the largest piece.
    constexpr std::uint64_t kLargestPiece = std::uint64_t{1} << 20;
    const auto pieceSize = static_cast<std::size_t>(std::min(size_ + 1, kLargestPiece));
    Status read = ReadInPieces(pieceSize, [&](std::string_view piece) {
        if (bytes.size() + piece.size() > limit) {
            return Status::Fail(name_ + "：文件太大（超过 " + std::to_string(limit) + " 字节）");
        }
        bytes.append(piece);
        return Status::Ok();
    });
    if (!read.ok()) {
        return read;
    }
    return bytes;
}

Status RegularFile::ReadInPieces(std::size_t pieceSize,
                                 const std::function<Status(std::string_view)>& take) {
    std::string buffer(pieceSize, '\0');
    for (;;) {
        const ssize_t got = read(descriptor_, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::Fail(CannotRead(name_, errno));
        }
        if (got == 0) {
            return Status::Ok();
        }
        if (Status taken = take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            !taken.ok()) {
            return taken;
        }
    }
}

FolderReader::FolderReader(FolderReader&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FolderReader::~FolderReader() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

Result<FolderReader> FolderReader::Open(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return Status::Fail("没有这个文件夹：" + folder);
        }
        return Status::Fail(CannotRead(folder, error));
    }
    return FolderReader(descriptor, folder);
}

Result<std::vector<std::string>> FolderReader::Names() const {
    // A descriptor of its own: reading the entries moves its position.
    const int listing = openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        const int error = errno;
        if (listing >= 0) {
            close(listing);
        }
        return Status::Fail(CannotRead(path_, error));
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
        errno = 0;
    }
    const int error = errno;
    closedir(entries);
    if (error != 0) {
        return Status::Fail(CannotRead(path_, error));
    }
    return names;
}

Result<std::optional<RegularFile>> FolderReader::OpenRegular(std::string_view name) const {
    const std::string fileName(name);
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." ||
        fileName == "..") {
        return Status::Fail(fileName + "：不是文件夹里的文件名");
    }
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is refused below.
    const int descriptor =
        openat(descriptor_, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return std::optional<RegularFile>();
        }
        struct stat info {};
        if (fstatat(descriptor_, fileName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(info.st_mode)) {
            return Status::Fail(fileName + "：" + WhatItIs(info.st_mode) + "，不是普通文件");
        }
        return Status::Fail(CannotRead(fileName, error));
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        const int error = errno;
        close(descriptor);
        return Status::Fail(CannotRead(fileName, error));
    }
    if (!S_ISREG(info.st_mode)) {
        close(descriptor);
        return Status::Fail(fileName + "：" + WhatItIs(info.st_mode) + "，不是普通文件");
    }
    // Reads block as usual from here on: a regular file never waits for a writer.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return std::optional<RegularFile>(
        RegularFile(descriptor, fileName, static_cast<std::uint64_t>(info.st_size)));
}

}  // namespace keppora
