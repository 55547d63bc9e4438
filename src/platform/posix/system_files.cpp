/*
 * Implements the platform file calls on POSIX with the *at family of system calls, so a name is
 * looked up relative to an open folder's descriptor, or the current folder when the Place holds
 * none. A FileHandle is a plain descriptor, cast either way. Calls answer -1 or false and leave
 * errno as the system set it; ListNames keeps errno across its closing calls so the caller still
 * sees the reason. Info is filled from a stat result, whether taken through a descriptor or
 * through a name.
 */
#include "platform/system_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat, renameat2
#include <cstdlib>
#include <filesystem>

namespace keppora::system_files {
namespace {

int FolderOf(const Place& place) {
    // kNoFile maps to AT_FDCWD, so with kNoFolder a relative name resolves against the current
    // folder and an absolute one is used as it stands.
    return place.folder == kNoFile ? AT_FDCWD : static_cast<int>(place.folder);
}

int Descriptor(FileHandle file) {
    return static_cast<int>(file);
}

Kind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return Kind::Regular;
    }
    if (S_ISDIR(mode)) {
        return Kind::Folder;
    }
    if (S_ISLNK(mode)) {
        return Kind::Link;
    }
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) {
        return Kind::Pipe;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return Kind::Device;
    }
    return Kind::Other;
}

void Fill(const struct stat& status, Info& info) {
    info.kind = KindOf(status.st_mode);
    info.size = static_cast<std::uint64_t>(status.st_size);
    // Keeps the permission, setuid, setgid and sticky bits; the file type bits go into kind
    // instead.
    info.mode = status.st_mode & 07777;
    info.volume = static_cast<std::uint64_t>(status.st_dev);
    info.file = static_cast<std::uint64_t>(status.st_ino);
    // No write bit for anyone: 0444 is read-only, 0644 is not.
    info.readOnly = (status.st_mode & 0222) == 0;
    info.owner = status.st_uid;
    info.group = status.st_gid;
}

// Renames only when no file of that name exists, in one step. Where the file system has no such
// rename, a hard link does the same.
bool RenameKeeping(int folder, const char* from, const char* to) {
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these errors mean the flag or the call is unsupported; any other, EEXIST among them,
    // answers false.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return false;
    }
    // linkat also fails with EEXIST when the new name exists, so the fallback still never replaces
    // a file, and the old name is removed only once the new one is there.
    if (linkat(folder, from, folder, to, 0) != 0) {
        return false;
    }
    unlinkat(folder, from, 0);
    return true;
}

// These errors mean the file system keeps no locks, not that another holder has one; TryLock then
// grants the lock.
bool LocksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

FileHandle Open(const Place& place, const std::string& name, const OpenRequest& request) {
    // O_NONBLOCK keeps the open itself from waiting, on a FIFO with no writer for instance; it is
    // cleared again just after.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (request.access) {
        case Access::Read:
            flags |= O_RDONLY;
            break;
        case Access::ReadWrite:
            flags |= O_RDWR;
            break;
        case Access::Append:
            // O_RDWR keeps the file readable, and O_APPEND puts each write at the end, even when
            // another process has grown the file meanwhile.
            flags |= O_RDWR | O_APPEND;
            break;
    }
    if (request.create == Create::IfMissing) {
        flags |= O_CREAT;
    } else if (request.create == Create::OnlyNew) {
        // O_EXCL with O_CREAT fails with EEXIST when the name exists, and also when it is a
        // symbolic link.
        flags |= O_CREAT | O_EXCL;
    }
    if (!request.followLink) {
        // O_NOFOLLOW makes openat fail with ELOOP when the last part of the name is a symbolic
        // link.
        flags |= O_NOFOLLOW;
    }
    // The mode counts only when the file is made, and the process umask still clears bits from it.
    const int descriptor =
        openat(FolderOf(place), name.c_str(), flags, static_cast<mode_t>(request.mode));
    if (descriptor >= 0) {
        // Reads and writes wait for the disk as any file's do; only the open was not to wait.
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    return descriptor;
}

void Close(FileHandle file) {
    if (file != kNoFile) {
        close(Descriptor(file));
    }
}

bool InfoOf(FileHandle file, Info& info) {
    struct stat status {};
    if (fstat(Descriptor(file), &status) != 0) {
        return false;
    }
    Fill(status, info);
    return true;
}

bool InfoAt(const Place& place, const std::string& name, bool followLink, Info& info) {
    struct stat status {};
    if (fstatat(FolderOf(place), name.c_str(), &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) !=
        0) {
        info = Info{};
        return false;
    }
    Fill(status, info);
    // A file no one may write is read-only too when this process has no right to write it.
    info.readOnly = info.readOnly || faccessat(FolderOf(place), name.c_str(), W_OK, 0) != 0;
    return true;
}

std::int64_t Read(FileHandle file, void* bytes, std::size_t count) {
    for (;;) {
        const ssize_t got = read(Descriptor(file), bytes, count);
        // Only a read interrupted by a signal is tried again; any count, 0 included, and any other
        // failure go back as they are.
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

std::int64_t ReadAt(FileHandle file, void* bytes, std::size_t count, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = pread(Descriptor(file), bytes, count, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

std::int64_t Write(FileHandle file, const void* bytes, std::size_t count) {
    // Unlike Read, a write interrupted by a signal is not tried again here: -1 with EINTR reaches
    // the caller.
    return write(Descriptor(file), bytes, count);
}

bool Truncate(FileHandle file, std::uint64_t size) {
    return ftruncate(Descriptor(file), static_cast<off_t>(size)) == 0;
}

bool Flush(FileHandle file) {
    return fsync(Descriptor(file)) == 0;
}

bool FlushData(FileHandle file) {
    return fdatasync(Descriptor(file)) == 0;
}

bool FlushFolder(FileHandle folder) {
    return fsync(Descriptor(folder)) == 0;
}

bool SetMode(FileHandle file, unsigned mode) {
    // Masked to 07777 so that no bits above the permissions reach fchmod.
    return fchmod(Descriptor(file), static_cast<mode_t>(mode & 07777)) == 0;
}

void KeepOwner(FileHandle file, const Info& replaced) {
    // fchown is tried only when the replaced file's owner or group differs from this process's
    // effective user and group.
    if (replaced.owner != static_cast<std::int64_t>(geteuid()) ||
        replaced.group != static_cast<std::int64_t>(getegid())) {
        if (fchown(Descriptor(file), static_cast<uid_t>(replaced.owner),
                   static_cast<gid_t>(replaced.group)) != 0) {
            // Only root may give a file away; the content matters more than the owner.
        }
    }
}

bool Rename(const Place& place, const std::string& from, const std::string& to, bool replace) {
    const int folder = FolderOf(place);
    if (replace) {
        // renameat replaces a file of the new name in one step.
        return renameat(folder, from.c_str(), folder, to.c_str()) == 0;
    }
    return RenameKeeping(folder, from.c_str(), to.c_str());
}

bool Remove(const Place& place, const std::string& name) {
    return unlinkat(FolderOf(place), name.c_str(), 0) == 0;
}

bool MakeFolder(const std::string& path, bool ownerOnly) {
    // The umask still narrows the mode, but 0700 leaves others no access whatever the umask is.
    return mkdir(path.c_str(), ownerOnly ? 0700 : 0777) == 0;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);  // removes a link, never what it leads to
}

bool ListNames(const Place& place, const std::string& name, std::vector<std::string>& names) {
    // A descriptor of its own: reading the entries moves its position.
    const int listing = openat(FolderOf(place), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        // errno is saved before close, which may change it, so the caller sees why openat or
        // fdopendir failed.
        const int error = errno;
        if (listing >= 0) {
            close(listing);
        }
        errno = error;
        return false;
    }
    names.clear();
    // readdir answers null both at the end and on failure; resetting errno to 0 before each call
    // tells the two apart.
    errno = 0;
    while (const dirent* entry = readdir(entries)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") {
            names.emplace_back(entryName);
        }
        errno = 0;
    }
    const int error = errno;
    closedir(entries);
    errno = error;
    return error == 0;
}

std::string FileBehindLink(const std::string& path) {
    struct stat status {};
    // When it is no link, or lstat fails, the path is answered unchanged.
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    // realpath resolves every link and relative part along the way into an absolute path, and
    // allocates it with malloc, hence the free below.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;  // a dangling link: replaced by the file
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

bool TryLock(FileHandle file) {
    for (;;) {
        // LOCK_NB makes flock fail at once when another handle holds the lock; an interrupted call
        // is tried again.
        if (flock(Descriptor(file), LOCK_EX | LOCK_NB) == 0 || LocksUnsupported(errno)) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void Unlock(FileHandle file) {
    flock(Descriptor(file), LOCK_UN);
}

ProcessId CurrentProcess() {
    return getpid();
}

bool ProcessRuns(ProcessId process) {
    // Signal 0 only checks that the process exists; EPERM means it exists but this process may not
    // signal it.
    return kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

char PathSeparator() {
    return '/';
}

std::string ProgramFolder() {
    std::string path(256, '\0');
    for (;;) {
        // readlink adds no terminating zero and cuts a long path short, so an answer that fills
        // the buffer may be cut: a 300-byte path fills 256 and fits at 512.
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return ".";
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    // /usr/bin/keppora gives /usr/bin.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    path.resize(slash);  // the root directory becomes "", so that "/name" still works
    return path;
}

}  // namespace keppora::system_files
