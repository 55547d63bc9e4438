#pragma once

// A file of a folder of the program's own (the counter's queue, the cards last seen), open for
// reading and appending. Readable by its owner alone: made 0600, and put back to 0600 when found
// wider. A symbolic link of its name, or anything but a regular file, is refused, never
// followed.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace keppora {

class OwnFile {
  public:
    // Opens the file, making it when there is none.
    [[nodiscard]] static Result<OwnFile> Open(const Folder& folder, std::string_view name);

    OwnFile(OwnFile&& other) noexcept;
    OwnFile& operator=(OwnFile&& other) noexcept;
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    ~OwnFile();

    FileHandle handle() const { return handle_; }
    const std::string& path() const { return path_; }

    // Whether another file has taken this one's place under its name (a log replaced whole by
    // another copy of the program), or the name is gone: this one is then no longer read by
    // anyone.
    bool Replaced(const Folder& folder, std::string_view name) const;

    // The size now.
    [[nodiscard]] Result<std::uint64_t> Size() const;

    // The bytes from `offset` to the end.
    [[nodiscard]] Result<std::string> ReadFrom(std::uint64_t offset) const;

    // Appends the bytes in one write, at the end wherever another program left it, and, when
    // `flush`, flushes them to disk before it answers. A write that fails or falls
    // short is cut off again, so no part of it stays. Writes through file_calls.h.
    [[nodiscard]] Status Append(std::string_view bytes, bool flush);

    // Cuts the file at `size` and flushes that.
    [[nodiscard]] Status CutAt(std::uint64_t size);

  private:
    OwnFile(FileHandle handle, std::string path, std::uint64_t volume, std::uint64_t file)
        : handle_(handle), path_(std::move(path)), volume_(volume), file_(file) {}

    FileHandle handle_ = kNoFile;
    std::string path_;
    std::uint64_t volume_ = 0;  // which file it is, to tell it from one that took its name
    std::uint64_t file_ = 0;
};

}  // namespace keppora
