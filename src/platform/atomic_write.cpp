#include "platform/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/system_error.h"
#include "platform/temporary_files.h"

namespace keppora {

namespace {

std::string WriteFailure(const std::string& path, int error) {
    return "无法写入文件 " + path + "：" + SystemErrorText(error);
}

std::string AlreadyThere(const std::string& path) {
    return std::string(kFileAlreadyThere) + path;
}

// Creates a new, empty temporary file beside the target, with the target's permissions from
// the start (or 0666 less the umask for a new file), so its content is never more widely
// readable than the target's. Only this process's counter and pid make the name, and O_EXCL
// guarantees it is ours. Threads of their own write at once (the window's store calls, the
// offline store's sender, an export): the counter is atomic, so no two take the same number.
int CreateTemporary(int folder, const std::string& name, mode_t mode, std::string& tempName) {
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TemporaryName(name, getpid(), counter.fetch_add(1) + 1);
        const int descriptor = CurrentFileCalls().open(
            folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

// The file a symbolic link names, or the path itself when it is no link.
std::string FileBehindLink(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;  // a dangling link: replaced by the file, as before
    }
    std::string target(resolved);
    free(resolved);
    return target;
}

enum class Existing { Replace, Keep };

// The file to write: `name` in the open `folder`, `shown` in reasons. With `onlyRegular`, a
// symbolic link or anything but a regular file of that name is refused, never followed.
struct Target {
    int folder;
    std::string name;
    std::string shown;
    bool onlyRegular = false;
};

// `given` is the path the caller named, for the reasons that refuse a read-only file and a file
// already there.
Status WriteAtomically(const Target& target, const std::string& given,
                       const TemporaryWriter& writeTemporary, Existing existing,
                       mode_t newFileMode) {
    const int folder = target.folder;
    const char* name = target.name.c_str();
    struct stat old {};
    const bool replacing =
        fstatat(folder, name, &old, target.onlyRegular ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    if (replacing && existing == Existing::Keep) {
        return Status::Fail(AlreadyThere(given));
    }
    if (replacing && target.onlyRegular && !S_ISREG(old.st_mode)) {
        return Status::Fail("无法写入文件 " + target.shown + "：" +
                            NotRegularFileText(old.st_mode));
    }
    // A rename would replace a read-only file as easily as any other: it is refused, as writing
    // into it would be.
    if (replacing && ((old.st_mode & 0222) == 0 || faccessat(folder, name, W_OK, 0) != 0)) {
        return Status::Fail("文件是只读的，不能写入：" + given);
    }

    std::string tempName;
    const mode_t mode = replacing ? (old.st_mode & 07777) : newFileMode;
    int descriptor = CreateTemporary(folder, target.name, mode, tempName);
    if (descriptor < 0) {
        return Status::Fail(WriteFailure(target.shown, errno));
    }

    const FileCalls& calls = CurrentFileCalls();
    const Status written = writeTemporary(descriptor);
    if (!written.ok()) {
        close(descriptor);
        calls.unlink(folder, tempName.c_str());
        return written;
    }
    bool ok = true;
    if (replacing) {
        // The replacement keeps the old file's permissions and, where we may, its owner.
        if (old.st_uid != geteuid() || old.st_gid != getegid()) {
            if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
                // Only root may give a file away; the content matters more than the owner.
            }
        }
        ok = fchmod(descriptor, old.st_mode & 07777) == 0;
    }
    ok = ok && calls.fsync(descriptor) == 0;
    int error = ok ? 0 : errno;
    if (close(descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // A new file is renamed into place only when no file of that name has appeared meanwhile.
    if (ok && (existing == Existing::Keep ? calls.renameKeeping(folder, tempName.c_str(), name)
                                          : calls.rename(folder, tempName.c_str(), name)) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        calls.unlink(folder, tempName.c_str());
        return Status::Fail(error == EEXIST && existing == Existing::Keep
                                ? AlreadyThere(target.shown)
                                : WriteFailure(target.shown, error));
    }
    // Makes the rename itself durable. Best effort: the new content is already in place, so a
    // failure here is not reported as a failed write.
    fsync(folder);
    return Status::Ok();
}

// WriteAtomically on a path: a link is followed, so the file it names gets the new content and
// the link stays.
Status WriteAtomicallyAt(const std::string& given, const TemporaryWriter& writeTemporary,
                         Existing existing, mode_t newFileMode) {
    const std::string path = FileBehindLink(given);
    const std::size_t slash = path.rfind('/');
    const std::string folderPath =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return Status::Fail(WriteFailure(path, errno));
    }
    const Status written =
        WriteAtomically({folder, slash == std::string::npos ? path : path.substr(slash + 1), path},
                        given, writeTemporary, existing, newFileMode);
    close(folder);
    return written;
}

TemporaryWriter BytesWriter(const std::string& shown, std::string_view bytes) {
    return [shown, bytes](int descriptor) {
        if (WriteAll(descriptor, bytes)) {
            return Status::Ok();
        }
        const int error = errno;
        return Status::Fail(WriteFailure(shown, error));
    };
}

}  // namespace

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    return ReplaceFileAtomicallyWith(path, BytesWriter(FileBehindLink(path), bytes));
}

Status CreateFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    return CreateFileAtomicallyWith(path, BytesWriter(FileBehindLink(path), bytes), mode);
}

Status ReplaceFileAtomicallyWith(const std::string& path, const TemporaryWriter& write) {
    return WriteAtomicallyAt(path, write, Existing::Replace, 0666);
}

Status CreateFileAtomicallyWith(const std::string& path, const TemporaryWriter& write,
                                unsigned mode) {
    return WriteAtomicallyAt(path, write, Existing::Keep, static_cast<mode_t>(mode & 07777));
}

Status ReplaceRegularFile(const Folder& folder, std::string_view name, std::string_view bytes) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    return WriteAtomically({folder.descriptor(), std::string(name), shown, true}, shown,
                           BytesWriter(shown, bytes), Existing::Replace, 0666);
}

}  // namespace keppora
