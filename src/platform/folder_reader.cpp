/*
 * Opens a folder once and then opens, checks and reads regular files relative to its handle.
 * FolderReader::Open keeps the folder's handle and path. Names lists entries through that handle.
 * OpenRegular opens a name inside the folder, confirms on the open handle that it is a regular
 * file, and wraps it in a RegularFile holding the handle, name and size seen at open. ReadAll
 * gathers what ReadInPieces hands out into one string under a byte limit; each class owns its
 * handle, and a move leaves kNoFile behind.
 */
#include "platform/folder_reader.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "platform/system_error.h"

namespace keppora {

namespace sf = system_files;

namespace {

// Words for the kind of entry that stands where a regular file was wanted; kinds without a case of
// their own get the generic wording.
std::string WhatItIs(sf::Kind kind) {
    switch (kind) {
        case sf::Kind::Link:
            return "是符号链接";
        case sf::Kind::Folder:
            return "是文件夹";
        case sf::Kind::Pipe:
            return "是管道（FIFO）";
        case sf::Kind::Device:
            return "是设备";
        default:
            return "不是普通文件";
    }
}

// The name, then 无法读取, then the system's text for `error` in parentheses.
std::string CannotRead(std::string_view name, int error) {
    return std::string(name) + "：无法读取（" + SystemErrorText(error) + "）";
}

}  // namespace

// The handle moves over and `other` keeps kNoFile, so the destructor of the moved-from object has
// no open file to close.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)),
      name_(std::move(other.name_)),
      size_(other.size_) {}

RegularFile::~RegularFile() {
    sf::Close(handle_);
}

// The size recorded at open is checked first, and the running total is checked again as pieces
// arrive, since the file may have grown. E.g. limit 1000 and 600 bytes at open, grown to 1200: the
// first check passes, and the callback fails once the total would pass 1000.
Result<std::string> RegularFile::ReadAll(std::uint64_t limit) {
    if (size_ > limit) {
        return Status::Fail(name_ + "：文件太大（超过 " + std::to_string(limit) + " 字节）");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size_));
    // A piece as large as the file was when opened (and a byte more, to find its end), so a
    // small file does not cost a buffer of the largest piece.
    constexpr std::uint64_t kLargestPiece = std::uint64_t{1} << 20;
    // E.g. a 300-byte file reads into a 301-byte buffer: one read returns 300 and the next returns
    // 0. A 5 MiB file reads in pieces of 1 MiB.
    const auto pieceSize = static_cast<std::size_t>(std::min(size_ + 1, kLargestPiece));
    Status read = ReadInPieces(pieceSize, [&](std::string_view piece) {
        if (bytes.size() + piece.size() > limit) {
            return Status::Fail(name_ + "：文件太大（超过 " + std::to_string(limit) + " 字节）");
        }
        bytes.append(piece);
        return Status::Ok();
    });
    // Either a read error or the too-large refusal from the callback.
    if (!read.ok()) {
        return read;
    }
    return bytes;
}

// One buffer serves every read, so the view handed to `take` holds only until the next read, and
// `take` must copy what it keeps. A read of 0 bytes ends the loop; a negative count fails.
Status RegularFile::ReadInPieces(std::size_t pieceSize,
                                 const std::function<Status(std::string_view)>& take) {
    std::string buffer(pieceSize, '\0');
    for (;;) {
        const std::int64_t got = sf::Read(handle_, buffer.data(), buffer.size());
        if (got < 0) {
            // errno is read straight after the failed read, before other calls can change it.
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

// As for RegularFile: the handle moves and `other` keeps kNoFile.
FolderReader::FolderReader(FolderReader&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)), path_(std::move(other.path_)) {}

FolderReader::~FolderReader() {
    sf::Close(handle_);
}

// The kind is asked of the open handle, so what is checked is what was opened.
Result<FolderReader> FolderReader::Open(const std::string& folder) {
    const FileHandle handle = sf::Open(sf::kNoFolder, folder, {sf::Access::Read});
    sf::Info info;
    if (handle == kNoFile || !sf::InfoOf(handle, info) || info.kind != sf::Kind::Folder) {
        // A failed open keeps its own errno; an open handle of another kind gives ENOTDIR, so a
        // plain file named as the folder reads as 没有这个文件夹.
        const int error =
            handle == kNoFile ? errno : (info.kind == sf::Kind::Folder ? errno : ENOTDIR);
        sf::Close(handle);
        if (error == ENOENT || error == ENOTDIR) {
            return Status::Fail("没有这个文件夹：" + folder);
        }
        return Status::Fail(CannotRead(folder, error));
    }
    return FolderReader(handle, folder);
}

// "." is listed relative to place(), the open folder's handle; a failure is reported under path_.
Result<std::vector<std::string>> FolderReader::Names() const {
    std::vector<std::string> names;
    if (!sf::ListNames(place(), ".", names)) {
        return Status::Fail(CannotRead(path_, errno));
    }
    return names;
}

// Three outcomes: an empty optional when nothing has the name, a RegularFile, or a failure that
// names the entry.
Result<std::optional<RegularFile>> FolderReader::OpenRegular(std::string_view name) const {
    const std::string fileName(name);
    // A name IsPlainFileName refuses never reaches the system.
    if (!IsPlainFileName(fileName)) {
        return Status::Fail(fileName + "：不是文件夹里的文件名");
    }
    // Opening never waits: a FIFO opens at once instead of waiting for a writer, and is refused
    // below.
    const FileHandle file =
        sf::Open(place(), fileName, {sf::Access::Read, sf::Create::Never, 0, false});
    // Only ENOENT means absent. For any other failure the entry is looked up without opening it,
    // so a folder, say, is reported as 是文件夹; if that lookup fails or finds a regular file, the
    // open's own errno is reported.
    if (file == kNoFile) {
        const int error = errno;
        if (error == ENOENT) {
            return std::optional<RegularFile>();
        }
        sf::Info info;
        if (sf::InfoAt(place(), fileName, false, info) && info.kind != sf::Kind::Regular) {
            return Status::Fail(fileName + "：" + WhatItIs(info.kind) + "，不是普通文件");
        }
        return Status::Fail(CannotRead(fileName, error));
    }
    // The open can succeed on a FIFO or a device, so the kind is checked again on the handle.
    // Until a RegularFile owns it, each early return has to close it.
    sf::Info info;
    if (!sf::InfoOf(file, info)) {
        const int error = errno;
        sf::Close(file);
        return Status::Fail(CannotRead(fileName, error));
    }
    if (info.kind != sf::Kind::Regular) {
        sf::Close(file);
        return Status::Fail(fileName + "：" + WhatItIs(info.kind) + "，不是普通文件");
    }
    // The RegularFile takes over the handle and keeps the size seen at this moment.
    return std::optional<RegularFile>(RegularFile(file, fileName, info.size));
}

}  // namespace keppora
