/*
 * OwnFile holds an append handle on a regular file in a folder, forces its mode to owner-only, and
 * records its volume and file identity so Replaced can tell whether the name now names another
 * file. Open refuses names that are not plain, links and non-regular files, closing the handle on
 * every refusal after it opened. ReadFrom reads from an offset to the current size; Append writes
 * and optionally flushes, cutting its own partial bytes back out on failure; CutAt truncates and
 * flushes. Moves leave the source holding kNoFile.
 */
#include "platform/own_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_calls.h"
#include "platform/system_error.h"

namespace keppora {

namespace sf = system_files;

namespace {

// Owner read and write only; an existing file with any other mode is changed to it.
constexpr unsigned kOwnerOnly = 0600;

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
    // Without waiting: a FIFO of that name opens at once, and is refused below.
    const FileHandle file =
        sf::Open(folder.place(), std::string(name),
                 {sf::Access::Append, sf::Create::IfMissing, kOwnerOnly, false});
    if (file == kNoFile) {
        // errno is copied at once, before any later call can change it; ELOOP is reported as the
        // name being a link.
        const int error = errno;
        return Status::Fail(CannotOpen(
            path, error == ELOOP ? NotRegularFileText(sf::Kind::Link) : SystemErrorText(error)));
    }
    sf::Info info;
    std::string why;
    // The checks use the open handle, so they apply to the very file that was opened, not to
    // whatever the name points at later.
    if (!sf::InfoOf(file, info)) {
        why = SystemErrorText(errno);
    } else if (info.kind != sf::Kind::Regular) {
        why = NotRegularFileText(info.kind);
    } else if (info.mode != kOwnerOnly && !sf::SetMode(file, kOwnerOnly)) {
        why = SystemErrorText(errno);
    }
    if (!why.empty()) {
        sf::Close(file);
        return Status::Fail(CannotOpen(path, why));
    }
    // Volume and file identity are kept for Replaced to compare against.
    return OwnFile(file, path, info.volume, info.file);
}

OwnFile::OwnFile(OwnFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)),
      path_(std::move(other.path_)),
      volume_(other.volume_),
      file_(other.file_) {}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
    if (this != &other) {
        // The current handle is closed before this object takes the other's.
        sf::Close(handle_);
        handle_ = std::exchange(other.handle_, kNoFile);
        path_ = std::move(other.path_);
        volume_ = other.volume_;
        file_ = other.file_;
    }
    return *this;
}

OwnFile::~OwnFile() {
    sf::Close(handle_);
}

bool OwnFile::Replaced(const Folder& folder, std::string_view name) const {
    sf::Info info;
    // Also true when the name can no longer be looked up, as after a deletion.
    return !sf::InfoAt(folder.place(), std::string(name), false, info) || info.volume != volume_ ||
           info.file != file_;
}

Result<std::uint64_t> OwnFile::Size() const {
    sf::Info info;
    if (!sf::InfoOf(handle_, info)) {
        return Status::Fail("无法读取文件 " + path_ + "：" + SystemErrorText(errno));
    }
    return info.size;
}

Result<std::string> OwnFile::ReadFrom(std::uint64_t offset) const {
    const Result<std::uint64_t> size = Size();
    if (!size.ok()) {
        return size.status();
    }
    // An offset at or past the end gives an empty string instead of an unsigned underflow.
    std::string bytes(*size > offset ? *size - offset : 0, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::int64_t got =
            sf::ReadAt(handle_, bytes.data() + filled, bytes.size() - filled, offset + filled);
        if (got < 0) {
            return Status::Fail("无法读取文件 " + path_ + "：" + SystemErrorText(errno));
        }
        if (got == 0) {
            // The file shrank after Size was taken; the resize below drops the unfilled tail.
            break;  // cut meanwhile
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

Status OwnFile::Append(std::string_view bytes, bool flush) {
    // The size before writing is what a partial write is cut back to.
    const Result<std::uint64_t> before = Size();
    if (!before.ok()) {
        return before.status();
    }
    std::size_t written = 0;
    // written counts the bytes that got in, even when the write failed.
    int error = WriteAll(handle_, bytes, &written) ? 0 : errno;
    if (error == 0 && flush && !sf::FlushData(handle_)) {
        error = errno;
    }
    if (error != 0) {
        // What got in comes out again, so that the next record starts on a line of its own;
        // but only while the file ends with these bytes, never cutting another's line.
        const Result<std::uint64_t> after = Size();
        // Cuts only when nothing else grew the file meanwhile: before 100, written 40, after 140
        // cuts back to 100; after 160 leaves it.
        if (written > 0 && after.ok() && *after == *before + written &&
            sf::Truncate(handle_, *before)) {
            // The flush result is ignored; the write error is what gets reported.
            sf::FlushData(handle_);
        }
        return Status::Fail(CannotWrite(path_, error));
    }
    return Status::Ok();
}

Status OwnFile::CutAt(std::uint64_t size) {
    // errno comes from whichever of the two calls failed.
    if (!sf::Truncate(handle_, size) || !sf::FlushData(handle_)) {
        return Status::Fail(CannotWrite(path_, errno));
    }
    return Status::Ok();
}

}  // namespace keppora
