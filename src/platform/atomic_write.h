#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace keppora {

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it
// over the target, keeping the target's permissions. It makes its system calls through
// CurrentFileCalls (file_calls.h), where a test can put a failing disk. On any failure the target
// is untouched and the temporary file is removed (a killed program's are removed at the next start,
// see RemoveLeftoverTemporaries). A symbolic link is followed; a read-only target is refused.
Status ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// The same steps for a file that must be new: it gets `mode` (less the umask) and is renamed
// into place only if no file of that name exists, even one made while it was being written;
// then it fails with "文件已经存在：<path>" and nothing is replaced.
Status CreateFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

// Fills the temporary file that is to take the target's place: `file` is open for writing
// on it. A failure is reported as it is, and nothing is put in place.
using TemporaryWriter = std::function<Status(FileHandle file)>;

// ReplaceFileAtomically and CreateFileAtomically for content that a writer puts into the
// temporary file itself, with the same steps and guarantees.
Status ReplaceFileAtomicallyWith(const std::string& path, const TemporaryWriter& write);
Status CreateFileAtomicallyWith(const std::string& path, const TemporaryWriter& write,
                                unsigned mode);

// ReplaceFileAtomically for a file of an open folder, named relative to it (files.h): a
// symbolic link of that name, or anything but a regular file, is refused and left as it is,
// never followed.
Status ReplaceRegularFile(const Folder& folder, std::string_view name, std::string_view bytes);

// ReplaceRegularFile for a file readable by its owner alone: made so when it is new, and
// narrowed to that first when it is there with wider permissions.
Status ReplaceOwnFile(const Folder& folder, std::string_view name, std::string_view bytes);

}  // namespace keppora
