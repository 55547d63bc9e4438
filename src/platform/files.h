#pragma once

// Files in the data folder. Paths are UTF-8 (the platform's own file-name encoding); file
// contents are handled here as raw bytes, which for our files are GBK.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

// The directory of the program file, with no trailing separator.
std::string RunDirectory();

// A file's whole content. A missing file is no failure: `exists` is then false.
struct FileContent {
    bool exists = false;
    std::string bytes;
};
Result<FileContent> ReadWholeFile(const std::string& path);

// What WriteNewFile's reason starts with when the file is there already.
inline constexpr std::string_view kFileAlreadyThere = "文件已经存在：";

// Creates the file with exactly these bytes and the permissions `mode` (less the umask), as
// atomically as ReplaceFileAtomically. A file already there is never replaced, not even one made
// while this one was written: that fails with "文件已经存在：<path>".
Status WriteNewFile(const std::string& path, std::string_view bytes, unsigned mode);

// Makes an empty file with the permissions `mode` (less the umask) where there is none; a file
// already there is left as it is.
Status CreateFileIfMissing(const std::string& path, unsigned mode);

enum class OpenState { Opened, Missing, Failed };

// An existing file opened for appending; closed when it goes out of scope.
class File {
  public:
    File(OpenState state, int descriptor, std::string path, std::string reason);
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    OpenState state() const { return state_; }
    bool opened() const { return state_ == OpenState::Opened; }
    const std::string& reason() const { return reason_; }  // why it could not be opened
    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }

  private:
    OpenState state_;
    int descriptor_;
    std::string path_;
    std::string reason_;
};

// Opens an existing file for appending: every write lands at its end, wherever another
// program has left it. A missing file is not created; it is told apart from one that exists
// but could not be opened.
File OpenFile(const std::string& path);

// Writes the bytes and then CR LF in one write, and flushes them to disk. A write that fails
// or falls short is cut off again, so the file never keeps half a line.
Status WriteTextLine(File& file, std::string_view bytes);

// A file's size in bytes, or nothing when it is missing. Fails when it cannot be looked at.
Result<std::optional<std::uint64_t>> FileSize(const std::string& path);

// Appends the bytes and CR LF to an existing file, exactly once, when the line belongs at
// `offset` (the file's size when the line was planned): it is not written again when the file
// holds it there already, and half of it there (a write that a crash cut short) is cut off and
// written whole. A file that has been changed otherwise since keeps its bytes and gets the line
// at its end. Flushed to disk, as WriteTextLine. A missing file gets nothing, and no failure.
[[nodiscard]] Status AppendLineOnce(const std::string& path, std::uint64_t offset,
                                    std::string_view bytes);

}  // namespace keppora
