#pragma once

// Folders by path, and paths for the standard library. Paths are UTF-8 on every system.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace keppora {

// A UTF-8 path as the standard library takes it, and back: on Windows a plain std::string would
// be read in the system's code page.
std::filesystem::path FsPath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

// Makes the folder, readable by its owner alone (0700; on Windows, an access list that grants
// only its owner). A folder already there is left as it is. A failure says `failing`, the path
// and why.
[[nodiscard]] Status MakeOwnFolder(const std::string& path,
                                   std::string_view failing = "无法创建文件夹 ");

// Makes the folders that lead to `path`, not `path` itself, as the system makes folders. A
// failure says `failing`, the path and why.
[[nodiscard]] Status MakeParentFolders(const std::string& path, std::string_view failing);

// Whether a folder is there (a link to one counts).
bool IsFolder(const std::string& path);
// Whether anything is there under that name (a link counts, even one that leads nowhere).
bool PathExists(const std::string& path);

// Renames a folder or file, never over anything of the new name.
[[nodiscard]] Status RenameKeeping(const std::string& from, const std::string& to);

// Removes the folder with everything in it; links in it are removed, never followed.
void RemoveFolderTree(const std::string& path);

// The names in a folder.
[[nodiscard]] Result<std::vector<std::string>> NamesIn(const std::string& folder);

// The permission bits of a file, for a copy that is to be no more widely readable; nothing when
// it is missing.
std::optional<unsigned> FileMode(const std::string& path);

// Whether this program may make and remove a file in the folder, tried with a file of its own:
// a folder a program may not write to (one under Program Files, say, or a read-only share) is
// then refused with its reason before anything else is written there.
[[nodiscard]] Status CheckFolderWritable(const std::string& folder);

}  // namespace keppora
