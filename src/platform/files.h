#pragma once

// Files in the data folder. Paths are UTF-8 (the platform's own file-name encoding); file
// contents are handled here as raw bytes, which for our files are GBK.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/status.h"
#include "platform/system_files.h"

namespace keppora {

// The directory of the program file, with no trailing separator.
std::string RunDirectory();

// A file's whole content. A missing file is no failure: `exists` is then false.
struct FileContent {
    bool exists = false;
    std::string bytes;
};

// Reads the file whole. A link is followed; anything but a regular file behind it (a folder, a
// FIFO, a device) fails at once, without waiting for a writer or reading without end.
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

// A folder held open, whose files are then named relative to it. Such a name is one plain file
// name: it never leads out of the folder (no '/', not "." or ".."), and a symbolic link of that
// name is never followed. Closed when it goes out of scope.
class Folder {
  public:
    // Opens the folder at `path`; a link to a folder is followed there, as a data folder may be.
    static Result<Folder> Open(const std::string& path);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Where the system looks its files up.
    system_files::Place place() const { return {handle_, path_}; }
    const std::string& path() const { return path_; }
    // The path of the file of that name, for people to read.
    std::string PathOf(std::string_view name) const;

  private:
    Folder(FileHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    FileHandle handle_;
    std::string path_;
};

// Whether the name is one plain file name, which can only name a file in the folder itself.
bool IsPlainFileName(std::string_view name);

// Why a file is refused: its name is no plain file name, or what stands there is a folder, a
// symbolic link or anything else but a regular file.
std::string NotAPlainNameText(std::string_view path);
std::string NotRegularFileText(system_files::Kind kind);

// A name joined to a folder's path with the system's separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// Renames a file of the folder within it, over a file of the new name. Both names are plain.
[[nodiscard]] Status RenameInFolder(const Folder& folder, std::string_view from,
                                    std::string_view to);

// Removes a file of the folder; a missing one is no failure.
[[nodiscard]] Status RemoveFromFolder(const Folder& folder, std::string_view name);

// ReadWholeFile for a file of the folder, named relative to it: a symbolic link there fails,
// as anything but a regular file does, at once.
Result<FileContent> ReadRegularFile(const Folder& folder, std::string_view name);

// The size in bytes of a regular file of the folder, or nothing when it is missing. Fails when
// it cannot be looked at, or is a symbolic link or anything but a regular file.
Result<std::optional<std::uint64_t>> RegularFileSize(const Folder& folder, std::string_view name);

enum class OpenState { Opened, Missing, Failed };

// An existing file opened for appending; closed when it goes out of scope.
class File {
  public:
    File(OpenState state, FileHandle handle, std::string path, std::string reason);
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    OpenState state() const { return state_; }
    bool opened() const { return state_ == OpenState::Opened; }
    const std::string& reason() const { return reason_; }  // why it could not be opened
    FileHandle handle() const { return handle_; }
    const std::string& path() const { return path_; }

  private:
    OpenState state_;
    FileHandle handle_;
    std::string path_;
    std::string reason_;
};

// Opens an existing regular file of the folder for reading and appending: every write lands at
// its end, wherever another program has left it. A missing file is not created; it is told
// apart from one that exists but could not be opened, which a symbolic link, a FIFO or anything
// else but a regular file is too, at once.
File OpenForAppending(const Folder& folder, std::string_view name);

// Writes the bytes and then CR LF, and flushes them to disk, through the calls of file_calls.h.
// A write that fails or falls short is cut off again, so the file never keeps half a line; the
// reason tells why it failed (a full disk, the file's size limit, a failing device).
Status WriteTextLine(File& file, std::string_view bytes);

// A file's size in bytes, or nothing when it is missing. Fails when it cannot be looked at.
Result<std::optional<std::uint64_t>> FileSize(const std::string& path);

// Appends the bytes and CR LF to an existing regular file of the folder, exactly once, when the
// line belongs at `offset` (the file's size when the line was planned): it is not written again
// when the file holds it there already, and half of it there (a write that a crash cut short) is
// cut off and written whole. A file that has been changed otherwise since keeps its bytes and
// gets the line at its end. Flushed to disk, as WriteTextLine. A missing file gets nothing, and
// no failure.
[[nodiscard]] Status AppendLineOnce(const Folder& folder, std::string_view name,
                                    std::uint64_t offset, std::string_view bytes);

}  // namespace keppora
