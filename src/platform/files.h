#pragma once

// Files in the run directory. Paths are UTF-8 (the platform's own file-name encoding); file
// contents are handled here as raw bytes, which for our files are GBK.

#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

// The directory of the program file, with no trailing separator.
std::string RunDirectory();

enum class OpenState { Opened, Missing, Failed };

// An existing file opened for reading and writing; closed when it goes out of scope.
class File {
  public:
    File(OpenState state, int descriptor, std::string reason);
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    OpenState state() const { return state_; }
    bool opened() const { return state_ == OpenState::Opened; }
    const std::string& reason() const { return reason_; }  // why it could not be opened
    int descriptor() const { return descriptor_; }

  private:
    OpenState state_;
    int descriptor_;
    std::string reason_;
};

// Opens an existing file for reading and writing. A missing file is not created; it is told
// apart from one that exists but could not be opened.
File OpenFile(const std::string& path);

Status MoveToFileEnd(File& file);

struct FileBytes {
    std::string bytes;
    Status status = Status::Ok();
};

// The bytes from the file's position to its end.
FileBytes ReadText(File& file);

// Writes the bytes and then CR LF, in one write.
Status WriteTextLine(File& file, std::string_view bytes);

// Creates or replaces the file so that it holds exactly these bytes. Atomic: on failure the
// old file is untouched.
Status WriteWholeFile(const std::string& path, std::string_view bytes);

// Whole content of a file: Missing when it does not exist.
struct WholeFile {
    OpenState state = OpenState::Missing;
    std::string bytes;
    std::string reason;
};
WholeFile ReadWholeFile(const std::string& path);

}  // namespace keppora
