#include "platform/atomic_write.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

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

// The separators a path's folder ends at: '/', and on Windows '\\' too.
std::string LastSeparators() {
    return system_files::PathSeparator() == '/' ? "/"
                                                : std::string("/") + system_files::PathSeparator();
}

// Creates a new, empty temporary file beside the target, with the target's permissions from
// the start (or 0666 less the umask for a new file), so its content is never more widely
// readable than the target's. Only this process's pid and a count that no two writes share
// make the name, and creating only a new file guarantees it is ours.
FileHandle CreateTemporary(const system_files::Place& place, const std::string& name, unsigned mode,
                           std::string& tempName) {
    // Writes run on several threads at once (the window's, the store's, the offline sender's).
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TemporaryName(name, system_files::CurrentProcess(), ++counter);
        const FileHandle file = CurrentFileCalls().create(place, tempName, mode);
        if (file != kNoFile || errno != EEXIST) {
            return file;
        }
    }
    return kNoFile;
}

enum class Existing { Replace, Keep };

// The file to write: `name` in `place`, `shown` in reasons. With `onlyRegular`, a symbolic link
// or anything but a regular file of that name is refused, never followed.
struct Target {
    system_files::Place place;
    std::string name;
    std::string shown;
    bool onlyRegular = false;
};

// `given` is the path the caller named, for the reasons that refuse a read-only file and a file
// already there.
Status WriteAtomically(const Target& target, const std::string& given,
                       const TemporaryWriter& writeTemporary, Existing existing,
                       unsigned newFileMode) {
    namespace sf = system_files;
    const sf::Place& place = target.place;
    sf::Info old;
    const bool replacing = sf::InfoAt(place, target.name, !target.onlyRegular, old);
    if (replacing && existing == Existing::Keep) {
        return Status::Fail(AlreadyThere(given));
    }
    if (replacing && target.onlyRegular && old.kind != sf::Kind::Regular) {
        return Status::Fail("无法写入文件 " + target.shown + "：" + NotRegularFileText(old.kind));
    }
    // A rename would replace a read-only file as easily as any other: it is refused, as writing
    // into it would be.
    if (replacing && old.readOnly) {
        return Status::Fail("文件是只读的，不能写入：" + given);
    }

    std::string tempName;
    const unsigned mode = replacing ? old.mode : newFileMode;
    const FileHandle file = CreateTemporary(place, target.name, mode, tempName);
    if (file == kNoFile) {
        return Status::Fail(WriteFailure(target.shown, errno));
    }

    const FileCalls& calls = CurrentFileCalls();
    const Status written = writeTemporary(file);
    if (!written.ok()) {
        sf::Close(file);
        calls.remove(place, tempName);
        return written;
    }
    bool ok = true;
    if (replacing) {
        // The replacement keeps the old file's permissions and, where we may, its owner.
        sf::KeepOwner(file, old);
        ok = sf::SetMode(file, old.mode);
    }
    ok = ok && calls.flush(file) == 0;
    const int error = ok ? 0 : errno;
    sf::Close(file);
    int renameError = 0;
    // A new file is renamed into place only when no file of that name has appeared meanwhile.
    if (ok && (existing == Existing::Keep ? calls.renameKeeping(place, tempName, target.name)
                                          : calls.rename(place, tempName, target.name)) != 0) {
        ok = false;
        renameError = errno;
    }
    if (!ok) {
        const int reason = renameError != 0 ? renameError : error;
        calls.remove(place, tempName);
        return Status::Fail(reason == EEXIST && existing == Existing::Keep
                                ? AlreadyThere(target.shown)
                                : WriteFailure(target.shown, reason));
    }
    // Makes the rename itself durable. Best effort: the new content is already in place, so a
    // failure here is not reported as a failed write.
    sf::FlushFolder(place.folder);
    return Status::Ok();
}

// WriteAtomically on a path: a link is followed, so the file it names gets the new content and
// the link stays.
Status WriteAtomicallyAt(const std::string& given, const TemporaryWriter& writeTemporary,
                         Existing existing, unsigned newFileMode) {
    const std::string path = system_files::FileBehindLink(given);
    const std::size_t separator = path.find_last_of(LastSeparators());
    std::string folderPath =
        separator == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(separator, 1));
    if (folderPath.back() == ':') {
        folderPath += system_files::PathSeparator();  // a drive's root folder, C:\, not C:
    }
    const Result<Folder> folder = Folder::Open(folderPath);
    if (!folder.ok()) {
        return Status::Fail(WriteFailure(path, errno == 0 ? ENOENT : errno));
    }
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    return WriteAtomically({folder->place(), name, path}, given, writeTemporary, existing,
                           newFileMode);
}

TemporaryWriter BytesWriter(const std::string& shown, std::string_view bytes) {
    return [shown, bytes](FileHandle file) {
        if (WriteAll(file, bytes)) {
            return Status::Ok();
        }
        const int error = errno;
        return Status::Fail(WriteFailure(shown, error));
    };
}

}  // namespace

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    return ReplaceFileAtomicallyWith(path, BytesWriter(system_files::FileBehindLink(path), bytes));
}

Status CreateFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    return CreateFileAtomicallyWith(path, BytesWriter(system_files::FileBehindLink(path), bytes),
                                    mode);
}

Status ReplaceFileAtomicallyWith(const std::string& path, const TemporaryWriter& write) {
    return WriteAtomicallyAt(path, write, Existing::Replace, 0666);
}

Status CreateFileAtomicallyWith(const std::string& path, const TemporaryWriter& write,
                                unsigned mode) {
    return WriteAtomicallyAt(path, write, Existing::Keep, mode & 07777);
}

Status ReplaceRegularFile(const Folder& folder, std::string_view name, std::string_view bytes) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    return WriteAtomically({folder.place(), std::string(name), shown, true}, shown,
                           BytesWriter(shown, bytes), Existing::Replace, 0666);
}

Status ReplaceOwnFile(const Folder& folder, std::string_view name, std::string_view bytes) {
    constexpr unsigned kOwnerOnly = 0600;
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    const std::string plain(name);
    system_files::Info info;
    if (!system_files::InfoAt(folder.place(), plain, false, info)) {
        const Status made = CreateFileAtomically(shown, bytes, kOwnerOnly);
        if (made.ok() || !made.reason().starts_with(kFileAlreadyThere)) {
            return made;
        }
    } else if (info.kind == system_files::Kind::Regular && info.mode != kOwnerOnly) {
        // The replacement keeps the old file's permissions: they are narrowed first.
        const FileHandle file =
            system_files::Open(folder.place(), plain,
                               {system_files::Access::Read, system_files::Create::Never, 0, false});
        if (file != kNoFile) {
            system_files::SetMode(file, kOwnerOnly);
            system_files::Close(file);
        }
    }
    return ReplaceRegularFile(folder, name, bytes);
}

}  // namespace keppora
