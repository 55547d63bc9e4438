#pragma once

// The operating system's file calls, as few and as plain as the rest of the platform layer needs
// them: one header, one implementation for POSIX (platform/posix/) and one for Windows
// (platform/windows/), chosen by the build. Everything above this layer (files.h,
// atomic_write.h, folder_reader.h, own_file.h, file_lock.h) is written once on top of it.
//
// Paths and names are UTF-8. A name is relative to an open folder (`FileHandle` of a folder and
// its path), or, with kNoFolder, a path of its own. A call that fails answers -1 or false and
// leaves the reason in errno, as POSIX does; the Windows implementation turns its own error
// codes into the errno value of the same meaning (system_error.h tells them in Chinese).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace keppora {

// An open file or folder: a descriptor on POSIX, a HANDLE on Windows. Both use -1 for none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// A process, as the system numbers it.
using ProcessId = std::int64_t;

namespace system_files {

// Where a name is looked up: an open folder and its path, or nowhere (the name is a path).
struct Place {
    FileHandle folder = kNoFile;
    std::string folderPath;  // for building a path where the system takes no folder handle
};
inline const Place kNoFolder{};

enum class Kind { Missing, Regular, Folder, Link, Pipe, Device, Other };

struct Info {
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;
    // The POSIX permission bits; on Windows 0600 (0700 for a folder) when its access list lets
    // no one but its owner and the system at it, else 0666 (0777), less the write bits when it
    // is read-only.
    unsigned mode = 0;
    std::uint64_t volume = 0;  // with `file`, tells one file from another that took its name
    std::uint64_t file = 0;
    bool readOnly = false;    // no one may write it (no write bit, or the read-only attribute)
    std::int64_t owner = -1;  // POSIX only: the owner and group a replacement keeps
    std::int64_t group = -1;
};

enum class Access { Read, ReadWrite, Append };    // Append: reads, and every write at the end
enum class Create { Never, IfMissing, OnlyNew };  // OnlyNew fails with EEXIST when it is there

struct OpenRequest {
    Access access = Access::Read;
    Create create = Create::Never;
    unsigned mode = 0666;    // for a new file; without bits for others, a file only its owner may
                             // read, also on Windows
    bool followLink = true;  // false: a symbolic link (a reparse point) fails with ELOOP
};

// Opens without waiting on a FIFO or a device: whatever it is opens at once (or fails), and
// the caller checks its kind before reading. A name Windows keeps for a device (CON, NUL…) is
// not opened at all: it fails with ENODEV.
FileHandle Open(const Place& place, const std::string& name, const OpenRequest& request);
void Close(FileHandle file);

// What an open file is, or what a name names (a link itself, unless `followLink`).
bool InfoOf(FileHandle file, Info& info);
bool InfoAt(const Place& place, const std::string& name, bool followLink, Info& info);

// Reads from the file's position, or from `offset`; 0 at the end, -1 on failure.
std::int64_t Read(FileHandle file, void* bytes, std::size_t count);
std::int64_t ReadAt(FileHandle file, void* bytes, std::size_t count, std::uint64_t offset);
// Writes at the file's position (at its end when opened for appending).
std::int64_t Write(FileHandle file, const void* bytes, std::size_t count);
bool Truncate(FileHandle file, std::uint64_t size);
// Flushes the file's content and size to the disk; FlushData may leave times and other
// attributes for later (fdatasync), which a log appended at every sale is glad of.
bool Flush(FileHandle file);
bool FlushData(FileHandle file);
// Flushes a folder's entries (a rename in it) where the system can; true where it need not.
bool FlushFolder(FileHandle folder);

// Gives the file the permission bits (POSIX), or keeps only its owner's rights (Windows, when
// `mode` has none for others). Best effort on the owner.
bool SetMode(FileHandle file, unsigned mode);
// Gives an open replacement the owner of the file it replaces, where this process may.
void KeepOwner(FileHandle file, const Info& replaced);

// Renames within the place; with `replace`, over a file of the new name, else failing with
// EEXIST when there is one (in one step: a file made meanwhile is never replaced).
bool Rename(const Place& place, const std::string& from, const std::string& to, bool replace);
bool Remove(const Place& place, const std::string& name);

// Makes the folder; `ownerOnly` makes it readable by its owner alone. EEXIST when it is there.
bool MakeFolder(const std::string& path, bool ownerOnly);
// Removes the folder and everything in it, without following links out of it.
void RemoveTree(const std::string& path);
// The names in the folder, "." and ".." left out.
bool ListNames(const Place& place, const std::string& name, std::vector<std::string>& names);
// The file a symbolic link leads to, or the path itself when it is no link.
std::string FileBehindLink(const std::string& path);

// Takes an exclusive lock on the file, or fails at once (EWOULDBLOCK) when another has it; the
// lock goes with the handle's close. Where the file system keeps no locks, it is granted.
bool TryLock(FileHandle file);
void Unlock(FileHandle file);

ProcessId CurrentProcess();
// Whether the process runs.
bool ProcessRuns(ProcessId process);

// The path separator the system shows to people.
char PathSeparator();
// The program file's folder, with no trailing separator.
std::string ProgramFolder();

}  // namespace system_files
}  // namespace keppora
