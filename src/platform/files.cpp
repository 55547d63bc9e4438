/*
 * Reads, creates, renames and appends to files, either by path or by plain name inside a Folder
 * held open, and turns each failure into a Status naming the file. Reads go through OpenRegular,
 * which refuses anything but a regular file before ReadToEnd reads up to the end of the file.
 * Appends go through OpenForAppending and WriteTextLine, whose writes and flush pass the
 * replaceable calls of file_calls.h, and AppendLineOnce reads back what stands at an offset first
 * so a repeated append does not double the line. File and Folder own their handles and close them
 * when destroyed or assigned over.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/atomic_write.h"
#include "platform/file_calls.h"
#include "platform/system_error.h"

namespace keppora {

namespace sf = system_files;

namespace {

std::string CannotRead(const std::string& path, int error) {
    return "无法读取文件 " + path + "：" + SystemErrorText(error);
}

std::string CannotWrite(const std::string& path, int error) {
    return "无法写入文件 " + path + "：" + SystemErrorText(error);
}

// Reads from the file to its end. `sizeHint` is how many bytes are expected; the file may still
// grow or shrink while it is read.
bool ReadToEnd(FileHandle file, std::size_t sizeHint, std::string& out, int& error) {
    out.resize(sizeHint + 1);  // one spare byte shows the end without a second call
    std::size_t filled = 0;
    for (;;) {
        if (filled == out.size()) {
            // Grows by half plus 4096 when full, so a file that outgrew the hint still reads
            // whole: a full 101-byte buffer becomes 101 + 50 + 4096 = 4247, and a zero hint still
            // grows from 1 to 4097.
            out.resize(out.size() + out.size() / 2 + 4096);
        }
        const std::int64_t got = sf::Read(file, out.data() + filled, out.size() - filled);
        if (got < 0) {
            error = errno;
            // On a read error nothing partial is handed back.
            out.clear();
            return false;
        }
        // A read of zero bytes is the end of the file.
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Trims the spare room, so the bytes hold exactly what was read.
    out.resize(filled);
    return true;
}

// A file opened and found to be a regular file, or why it is not.
struct OpenedRegular {
    FileHandle file = kNoFile;
    std::size_t size = 0;  // when opened
    bool missing = false;
    std::string why;  // when neither opened nor missing
};

// Opens the name without waiting: a FIFO opens at once, and is then refused with anything else
// that is no regular file. Without `followLink` a symbolic link is refused too.
OpenedRegular OpenRegular(const sf::Place& place, const std::string& name, sf::Access access,
                          bool followLink) {
    OpenedRegular opened;
    // Never creates the file; with followLink false a symbolic link fails the open, which is why
    // ELOOP below is read as a link.
    opened.file = sf::Open(place, name, {access, sf::Create::Never, 0, followLink});
    if (opened.file == kNoFile) {
        const int error = errno;
        // Only ENOENT counts as missing; any other error, ELOOP included, fills why instead, and
        // callers tell the two apart by missing.
        opened.missing = error == ENOENT;
        opened.why = error == ELOOP && !followLink ? NotRegularFileText(sf::Kind::Link)
                                                   : SystemErrorText(error);
        return opened;
    }
    sf::Info info;
    // The kind is checked on the opened handle, not on the name, so what is read afterwards is the
    // very file that was checked.
    if (!sf::InfoOf(opened.file, info)) {
        opened.why = SystemErrorText(errno);
    } else if (info.kind != sf::Kind::Regular) {
        opened.why = NotRegularFileText(info.kind);
    }
    // Each refusal closes the handle, so a caller sees either kNoFile with why filled in or an
    // open regular file with an empty why.
    if (!opened.why.empty()) {
        sf::Close(opened.file);
        opened.file = kNoFile;
    }
    opened.size = static_cast<std::size_t>(info.size);
    return opened;
}

Result<FileContent> ReadRegular(const sf::Place& place, const std::string& name, bool followLink,
                                const std::string& shown) {
    const OpenedRegular opened = OpenRegular(place, name, sf::Access::Read, followLink);
    // A missing file is a success with exists false, which the default FileContent holds.
    if (opened.missing) {
        return FileContent{};
    }
    if (opened.file == kNoFile) {
        return Status::Fail("无法读取文件 " + shown + "：" + opened.why);
    }
    // exists is true from here on, even for an empty file.
    FileContent content{true, {}};
    int error = 0;
    const bool read = ReadToEnd(opened.file, opened.size, content.bytes, error);
    // Closed whether or not the read worked.
    sf::Close(opened.file);
    if (!read) {
        return Status::Fail(CannotRead(shown, error));
    }
    return content;
}

}  // namespace

// Refuses the empty name, "." and "..", and any name holding '/', a backslash or a NUL: "a.txt"
// passes, while "sub/a.txt" fails.
bool IsPlainFileName(std::string_view name) {
    // Neither separator: a name that Windows would take as a path is refused on Linux too, so a
    // folder moved between the two keeps its meaning.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string NotAPlainNameText(std::string_view path) {
    return "不能使用的文件名：" + std::string(path);
}

// A folder gets the system's own text for EISDIR; a link and each other kind get fixed texts.
std::string NotRegularFileText(sf::Kind kind) {
    switch (kind) {
        case sf::Kind::Folder:
            return SystemErrorText(EISDIR);
        case sf::Kind::Link:
            return "这是一个符号链接，不是文件";
        default:
            return "这不是普通文件";
    }
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // Adds a separator only when the folder path does not already end with '/' or the system's
    // own: JoinPath("data/", "a") gives "data/a", and an empty folder gives a name led by the
    // separator.
    if (path.empty() || (path.back() != '/' && path.back() != sf::PathSeparator())) {
        path += sf::PathSeparator();
    }
    path.append(name);
    return path;
}

std::string RunDirectory() {
    return sf::ProgramFolder();
}

Result<FileContent> ReadWholeFile(const std::string& path) {
    // A path, not a folder-relative name: a link is followed, and the path itself is what the
    // messages show.
    return ReadRegular(sf::kNoFolder, path, true, path);
}

Status WriteNewFile(const std::string& path, std::string_view bytes, unsigned mode) {
    return CreateFileAtomically(path, bytes, mode);
}

Status CreateFileIfMissing(const std::string& path, unsigned mode) {
    // OnlyNew makes the existence check and the creation one step, so a file made meanwhile by
    // another program comes back as EEXIST and is left as it is.
    const FileHandle file =
        sf::Open(sf::kNoFolder, path, {sf::Access::ReadWrite, sf::Create::OnlyNew, mode, false});
    if (file == kNoFile) {
        // EEXIST counts as success: the file is there, whatever it holds.
        return errno == EEXIST ? Status::Ok() : Status::Fail(CannotWrite(path, errno));
    }
    const bool flushed = sf::Flush(file);
    // Taken before Close, which could change errno.
    const int error = errno;
    sf::Close(file);
    return flushed ? Status::Ok() : Status::Fail(CannotWrite(path, error));
}

Result<Folder> Folder::Open(const std::string& path) {
    sf::Info info;
    const FileHandle handle = sf::Open(sf::kNoFolder, path, {sf::Access::Read});
    if (handle == kNoFile) {
        return Status::Fail("无法打开文件夹 " + path + "：" + SystemErrorText(errno));
    }
    if (!sf::InfoOf(handle, info) || info.kind != sf::Kind::Folder) {
        // A folder kind here means InfoOf itself failed, so its errno is the reason; any other
        // kind is reported as ENOTDIR.
        const int error = info.kind == sf::Kind::Folder ? errno : ENOTDIR;
        sf::Close(handle);
        return Status::Fail("无法打开文件夹 " + path + "：" + SystemErrorText(error));
    }
    return Folder(handle, path);
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoFile)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    // Self-assignment is skipped, since closing handle_ first would close the very handle being
    // taken.
    if (this != &other) {
        sf::Close(handle_);
        handle_ = std::exchange(other.handle_, kNoFile);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    sf::Close(handle_);
}

std::string Folder::PathOf(std::string_view name) const {
    return JoinPath(path_, name);
}

Status RenameInFolder(const Folder& folder, std::string_view from, std::string_view to) {
    if (!IsPlainFileName(from) || !IsPlainFileName(to)) {
        // Names the first name that is not plain, so from is shown when both are bad.
        return Status::Fail(NotAPlainNameText(folder.PathOf(IsPlainFileName(from) ? to : from)));
    }
    // The true replaces a file named to, as RenameInFolder promises.
    if (!sf::Rename(folder.place(), std::string(from), std::string(to), true)) {
        return Status::Fail(SystemErrorText(errno));
    }
    return Status::Ok();
}

Status RemoveFromFolder(const Folder& folder, std::string_view name) {
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(folder.PathOf(name)));
    }
    // A name already gone (ENOENT) counts as removed, so removing twice succeeds.
    if (!sf::Remove(folder.place(), std::string(name)) && errno != ENOENT) {
        return Status::Fail("无法删除文件 " + folder.PathOf(name) + "：" + SystemErrorText(errno));
    }
    return Status::Ok();
}

Result<FileContent> ReadRegularFile(const Folder& folder, std::string_view name) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    return ReadRegular(folder.place(), std::string(name), false, shown);
}

Result<std::optional<std::uint64_t>> RegularFileSize(const Folder& folder, std::string_view name) {
    const std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        return Status::Fail(NotAPlainNameText(shown));
    }
    sf::Info info;
    // With false a symbolic link is looked at itself, not followed, so it shows as a link and
    // fails below.
    if (!sf::InfoAt(folder.place(), std::string(name), false, info)) {
        if (errno == ENOENT) {
            return std::optional<std::uint64_t>();
        }
        return Status::Fail(CannotRead(shown, errno));
    }
    if (info.kind != sf::Kind::Regular) {
        return Status::Fail("无法读取文件 " + shown + "：" + NotRegularFileText(info.kind));
    }
    return std::optional<std::uint64_t>(info.size);
}

File::File(OpenState state, FileHandle handle, std::string path, std::string reason)
    : state_(state), handle_(handle), path_(std::move(path)), reason_(std::move(reason)) {}

// The moved-from File becomes Failed with kNoFile, so opened() is false on it and its destructor
// leaves the moved handle alone.
File::File(File&& other) noexcept
    : state_(std::exchange(other.state_, OpenState::Failed)),
      handle_(std::exchange(other.handle_, kNoFile)),
      path_(std::move(other.path_)),
      reason_(std::move(other.reason_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        sf::Close(handle_);
        state_ = std::exchange(other.state_, OpenState::Failed);
        handle_ = std::exchange(other.handle_, kNoFile);
        path_ = std::move(other.path_);
        reason_ = std::move(other.reason_);
    }
    return *this;
}

File::~File() {
    sf::Close(handle_);
}

File OpenForAppending(const Folder& folder, std::string_view name) {
    std::string shown = folder.PathOf(name);
    if (!IsPlainFileName(name)) {
        // A bad name and a failed open are both Failed; only ENOENT gives Missing, which
        // AppendLineOnce takes as nothing to do.
        return File(OpenState::Failed, kNoFile, shown, NotAPlainNameText(shown));
    }
    const OpenedRegular opened =
        OpenRegular(folder.place(), std::string(name), sf::Access::Append, false);
    if (opened.missing) {
        return File(OpenState::Missing, kNoFile, shown, "文件不存在：" + shown);
    }
    if (opened.file == kNoFile) {
        std::string reason = "无法打开文件 " + shown + "：" + opened.why;
        return File(OpenState::Failed, kNoFile, std::move(shown), std::move(reason));
    }
    return File(OpenState::Opened, opened.file, std::move(shown), {});
}

Status WriteTextLine(File& file, std::string_view bytes) {
    if (!file.opened()) {
        // A File that never opened answers with its own reason, or a fixed text when it has none.
        return Status::Fail(file.reason().empty() ? std::string("文件没有打开") : file.reason());
    }
    const FileHandle handle = file.handle();
    // The size before the write is what a partial line is cut back to.
    sf::Info before;
    if (!sf::InfoOf(handle, before)) {
        return Status::Fail(CannotWrite(file.path(), errno));
    }
    std::string line;
    line.reserve(bytes.size() + 2);
    line.append(bytes).append("\r\n");

    // A write that falls short (the disk or the file's size limit reached) is taken up again, so
    // the next one tells which it was.
    std::size_t written = 0;
    // errno is taken straight after the call, before anything else can change it.
    int error = WriteAll(handle, line, &written) ? 0 : errno;
    // The flush runs only when every byte went in, and through the same replaceable calls, so a
    // test can fail it too.
    if (error == 0 && CurrentFileCalls().flush(handle) != 0) {
        error = errno;
    }
    if (error != 0) {
        // Whatever part of the line got in comes out again, so the next entry starts on a
        // line of its own; but only while the file still ends with our bytes, never cutting a
        // line that another program appended since.
        sf::Info after;
        // Example: with 100 bytes before and 7 written, a size of 107 is cut back to 100; a size
        // of 120, because another program appended meanwhile, is left as it is, and nothing
        // written means nothing to cut.
        if (written > 0 && sf::InfoOf(handle, after) && after.size == before.size + written &&
            sf::Truncate(handle, before.size)) {
            // The flush of the cut is not checked: the reason returned stays the write's own
            // error.
            sf::Flush(handle);
        }
        return Status::Fail(CannotWrite(file.path(), error));
    }
    return Status::Ok();
}

Result<std::optional<std::uint64_t>> FileSize(const std::string& path) {
    sf::Info info;
    // With true a link at the path is followed, so its target's size is given.
    if (!sf::InfoAt(sf::kNoFolder, path, true, info)) {
        if (errno == ENOENT) {
            return std::optional<std::uint64_t>();
        }
        return Status::Fail(CannotRead(path, errno));
    }
    return std::optional<std::uint64_t>(info.size);
}

namespace {

// Reads `length` bytes from `offset` on; false when the file holds fewer there.
bool ReadBack(FileHandle file, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const std::int64_t got =
            sf::ReadAt(file, out.data() + filled, length - filled, offset + filled);
        // ReadAt reads at an explicit offset, so the handle's append position does not matter; a
        // read of zero bytes or an error both answer false.
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

Status AppendLineOnce(const Folder& folder, std::string_view name, std::uint64_t offset,
                      std::string_view bytes) {
    // Read and write: what the file holds at `offset` is read back before anything is written.
    File file = OpenForAppending(folder, name);
    if (file.state() == OpenState::Missing) {
        return Status::Ok();  // nothing to append to
    }
    if (!file.opened()) {
        return Status::Fail(file.reason());
    }
    const FileHandle handle = file.handle();
    sf::Info info;
    if (!sf::InfoOf(handle, info)) {
        return Status::Fail(CannotRead(file.path(), errno));
    }
    std::string line(bytes);
    // Compared with the whole line, CR LF included, so a line cut short before its end is seen as
    // only partly there.
    line += "\r\n";
    // When the file ends at or before offset there is nothing to read back, and the line simply
    // goes at the end.
    if (info.size > offset) {
        // Compares only what the file holds: with offset 100, a 10-byte line and a 104-byte file,
        // the 4 bytes there are checked against the line's first 4.
        const std::size_t there =
            static_cast<std::size_t>(std::min<std::uint64_t>(info.size - offset, line.size()));
        std::string held;
        // Cleared, so a short read that leaves errno untouched is reported as EIO.
        errno = 0;
        if (!ReadBack(handle, offset, there, held)) {
            return Status::Fail(CannotRead(file.path(), errno == 0 ? EIO : errno));
        }
        // When the bytes differ the file was changed otherwise: nothing is cut, and the line goes
        // at the end.
        if (held == std::string_view(line).substr(0, there)) {
            if (there == line.size()) {
                return Status::Ok();  // there already
            }
            // A matching prefix is a line cut short, so the file is cut back to offset and the
            // line written whole below.
            if (!sf::Truncate(handle, offset)) {
                return Status::Fail(CannotWrite(file.path(), errno));
            }
        }
    }
    // WriteTextLine adds CR LF itself, so the bare bytes are passed, not line.
    return WriteTextLine(file, bytes);
}

}  // namespace keppora
