#include "platform/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// guarantees it is ours.
int CreateTemporary(const std::string& folder, const std::string& name, mode_t mode,
                    std::string& tempPath) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/" + TemporaryName(name, getpid(), ++counter);
        const int descriptor = CurrentFileCalls().open(
            tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

// Makes the rename itself durable. Best effort: the new content is already in place, so a
// failure here is not reported as a failed write.
void SyncFolder(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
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

Status WriteAtomically(const std::string& given, const TemporaryWriter& writeTemporary,
                       Existing existing, mode_t newFileMode) {
    // A link is followed, so the file it names gets the new content and the link stays.
    const std::string path = FileBehindLink(given);
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    struct stat old {};
    const bool replacing = stat(path.c_str(), &old) == 0;
    if (replacing && existing == Existing::Keep) {
        return Status::Fail(AlreadyThere(given));
    }
    // A rename would replace a read-only file as easily as any other: it is refused, as writing
    // into it would be.
    if (replacing && ((old.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0)) {
        return Status::Fail("文件是只读的，不能写入：" + given);
    }

    std::string tempPath;
    const mode_t mode = replacing ? (old.st_mode & 07777) : newFileMode;
    int descriptor = CreateTemporary(folder, name, mode, tempPath);
    if (descriptor < 0) {
        return Status::Fail(WriteFailure(path, errno));
    }

    const FileCalls& calls = CurrentFileCalls();
    const Status written = writeTemporary(descriptor);
    if (!written.ok()) {
        close(descriptor);
        calls.unlink(tempPath.c_str());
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
    if (ok && (existing == Existing::Keep ? calls.renameKeeping(tempPath.c_str(), path.c_str())
                                          : calls.rename(tempPath.c_str(), path.c_str())) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        calls.unlink(tempPath.c_str());
        return Status::Fail(error == EEXIST && existing == Existing::Keep
                                ? AlreadyThere(path)
                                : WriteFailure(path, error));
    }
    SyncFolder(folder);
    return Status::Ok();
}

TemporaryWriter BytesWriter(const std::string& path, std::string_view bytes) {
    return [&path, bytes](int descriptor) {
        if (WriteAll(descriptor, bytes)) {
            return Status::Ok();
        }
        const int error = errno;
        return Status::Fail(WriteFailure(FileBehindLink(path), error));
    };
}

}  // namespace

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    return ReplaceFileAtomicallyWith(path, BytesWriter(path, bytes));
}

Status CreateFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    return CreateFileAtomicallyWith(path, BytesWriter(path, bytes), mode);
}

Status ReplaceFileAtomicallyWith(const std::string& path, const TemporaryWriter& write) {
    return WriteAtomically(path, write, Existing::Replace, 0666);
}

Status CreateFileAtomicallyWith(const std::string& path, const TemporaryWriter& write,
                                unsigned mode) {
    return WriteAtomically(path, write, Existing::Keep, static_cast<mode_t>(mode & 07777));
}

}  // namespace keppora
