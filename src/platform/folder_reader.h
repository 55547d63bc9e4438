#pragma once

// Reading what lies in a folder that may hold anything, reading only regular files inside it:
// each is opened relative to the folder, without following a symbolic link and without
// blocking (a FIFO never hangs the reader), and checked to be a regular file before a byte is
// read. A link, a FIFO, a device or a folder where a file should be is refused with its name.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "platform/system_files.h"

namespace keppora {

// A regular file opened for reading; closed when it goes out of scope.
class RegularFile {
  public:
    RegularFile(FileHandle handle, std::string name, std::uint64_t size)
        : handle_(handle), name_(std::move(name)), size_(size) {}
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return size_; }  // when it was opened

    // The whole file, refused when it holds more than `limit` bytes.
    [[nodiscard]] Result<std::string> ReadAll(std::uint64_t limit);

    // Hands the file to `take` in pieces of at most `pieceSize` bytes, in order, until its end
    // or until `take` fails.
    [[nodiscard]] Status ReadInPieces(std::size_t pieceSize,
                                      const std::function<Status(std::string_view)>& take);

  private:
    FileHandle handle_;
    std::string name_;
    std::uint64_t size_;
};

class FolderReader {
  public:
    // Opens the folder; fails when it is no folder or cannot be read.
    [[nodiscard]] static Result<FolderReader> Open(const std::string& folder);
    FolderReader(FolderReader&& other) noexcept;
    FolderReader& operator=(FolderReader&&) = delete;
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    ~FolderReader();

    const std::string& path() const { return path_; }

    // The names of everything in the folder, "." and ".." left out.
    [[nodiscard]] Result<std::vector<std::string>> Names() const;

    // The regular file of that name in the folder; nothing when there is none. Refused, naming
    // it, when it is anything but a regular file or cannot be opened.
    [[nodiscard]] Result<std::optional<RegularFile>> OpenRegular(std::string_view name) const;

  private:
    FolderReader(FileHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    system_files::Place place() const { return {handle_, path_}; }

    FileHandle handle_;
    std::string path_;
};

}  // namespace keppora
