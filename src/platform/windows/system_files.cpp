#include "platform/system_files.h"

#include <windows.h>

#include <aclapi.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/windows/windows_text.h"

namespace keppora::system_files {
namespace {

HANDLE Native(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

FileHandle Ours(HANDLE handle) {
    return reinterpret_cast<FileHandle>(handle);
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The path of a name in a place. A path this long for the old limit gets the prefix that lifts
// it, and is then given with backslashes only, as that prefix asks.
std::wstring PathAt(const Place& place, const std::string& name) {
    std::wstring path;
    if (place.folderPath.empty() || name == ".") {
        path = windows::Wide(place.folderPath.empty() ? name : place.folderPath);
    } else {
        path = windows::Wide(place.folderPath);
        if (!path.empty() && !IsSeparator(path.back())) {
            path += L'\\';
        }
        path += windows::Wide(name);
    }
    const bool absolute = path.size() > 2 && path[1] == L':' && IsSeparator(path[2]);
    if (absolute && path.size() >= MAX_PATH - 12) {
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        path.insert(0, L"\\\\?\\");
    }
    return path;
}

// A file that an antivirus program or an indexer holds open for a moment (a sharing
// violation) is tried again, for a bounded time: a second and a half, then the error stands.
template <typename Call>
auto Patiently(Call call, bool accessDeniedToo) {
    constexpr int kTries = 30;
    for (int attempt = 1;; ++attempt) {
        auto result = call();
        if (result) {
            return result;
        }
        const DWORD error = GetLastError();
        const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                             (accessDeniedToo && error == ERROR_ACCESS_DENIED);
        if (!passing || attempt == kTries) {
            SetLastError(error);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The handles opened for appending: each write of theirs goes to the file's end, as O_APPEND
// does, while they can still be cut back (which a handle opened only to append could not).
class AppendingHandles {
  public:
    void Add(HANDLE handle) {
        std::lock_guard lock(mutex_);
        handles_.insert(handle);
    }
    void Remove(HANDLE handle) {
        std::lock_guard lock(mutex_);
        handles_.erase(handle);
    }
    bool Has(HANDLE handle) {
        std::lock_guard lock(mutex_);
        return handles_.count(handle) != 0;
    }

  private:
    std::mutex mutex_;
    std::unordered_set<HANDLE> handles_;
};

AppendingHandles& Appending() {
    static AppendingHandles handles;
    return handles;
}

// An access list that lets only this process's user (and the system itself, which backs up and
// indexes) at the file or folder, inherited by what a folder will hold.
class OwnerOnly {
  public:
    explicit OwnerOnly(bool inherited) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return;
        }
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_ = std::make_unique<BYTE[]>(size);
        const bool known = GetTokenInformation(token, TokenUser, user_.get(), size, &size);
        CloseHandle(token);
        DWORD systemSize = SECURITY_MAX_SID_SIZE;
        if (!known || !CreateWellKnownSid(WinLocalSystemSid, nullptr, system_, &systemSize)) {
            return;
        }
        EXPLICIT_ACCESSW grants[2] = {};
        for (EXPLICIT_ACCESSW& grant : grants) {
            grant.grfAccessPermissions = GENERIC_ALL;
            grant.grfAccessMode = SET_ACCESS;
            grant.grfInheritance = inherited ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
            grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        }
        grants[0].Trustee.ptstrName =
            static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid);
        grants[1].Trustee.ptstrName = static_cast<LPWSTR>(static_cast<void*>(system_));
        if (SetEntriesInAclW(2, grants, nullptr, &list_) != ERROR_SUCCESS) {
            list_ = nullptr;
            return;
        }
        InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor_, TRUE, list_, FALSE);
        SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
    }
    ~OwnerOnly() {
        if (list_ != nullptr) {
            LocalFree(list_);
        }
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;

    bool made() const { return list_ != nullptr; }
    SECURITY_ATTRIBUTES* attributes() { return made() ? &attributes_ : nullptr; }
    PACL list() const { return list_; }

  private:
    std::unique_ptr<BYTE[]> user_;
    alignas(8) BYTE system_[SECURITY_MAX_SID_SIZE] = {};
    PACL list_ = nullptr;
    SECURITY_DESCRIPTOR descriptor_ = {};
    SECURITY_ATTRIBUTES attributes_ = {};
};

// Whether the file's access list lets no one at it but this user and the system itself, as an
// access list of OwnerOnly's does, set on it or handed down by its folder.
bool OwnerAlone(HANDLE handle) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    HANDLE token = nullptr;
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    DWORD size = sizeof user;
    const bool known = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                       GetTokenInformation(token, TokenUser, user, size, &size);
    if (token != nullptr) {
        CloseHandle(token);
    }
    BYTE system[SECURITY_MAX_SID_SIZE] = {};
    DWORD systemSize = sizeof system;
    bool alone = known && list != nullptr &&
                 CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize);
    for (DWORD i = 0; alone && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) {
            alone = false;
            break;
        }
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) {
            const PSID who = const_cast<DWORD*>(&allowed->SidStart);
            alone = EqualSid(who, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) ||
                    EqualSid(who, system);
        }
    }
    LocalFree(descriptor);
    return alone;
}

bool OthersMayRead(unsigned mode) {
    return (mode & 077) != 0;
}

Kind KindOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION* details) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            return Kind::Device;
        case FILE_TYPE_PIPE:
            return Kind::Pipe;
        case FILE_TYPE_DISK:
            break;
        default:
            return Kind::Other;
    }
    if (details == nullptr) {
        return Kind::Other;
    }
    if ((details->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Kind::Link;
    }
    if ((details->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Kind::Folder;
    }
    return Kind::Regular;
}

HANDLE OpenNative(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags,
                  SECURITY_ATTRIBUTES* security) {
    // Shared for reading, writing and deleting, as a file on Linux is: another copy of the
    // program reads while this one writes, and a file open here may still be replaced.
    constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return Patiently(
        [&]() -> HANDLE {
            HANDLE handle =
                CreateFileW(path.c_str(), access, kShared, security, disposition, flags, nullptr);
            return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
        },
        false);
}

// Opens for reading what the name is, without following a link: enough to tell its kind.
HANDLE OpenToLookAt(const std::wstring& path, bool followLink) {
    return OpenNative(path, FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                      nullptr);
}

bool SetOwnerOnly(HANDLE handle, bool inherited) {
    OwnerOnly owner(inherited);
    if (!owner.made()) {
        return false;
    }
    // The access list as it is, protected from the folder's: SetSecurityInfo would merge in what
    // the folder hands down under Wine, which keeps no protection there.
    return SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION,
                                   owner.attributes()->lpSecurityDescriptor) != 0;
}

void RemoveTreeAt(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link (a junction, a symbolic link) is removed itself; what it leads to is left alone.
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") {
                    RemoveTreeAt(path + L"\\" + name);
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (folder) {
        RemoveDirectoryW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
}

// Whether the last part of the path is one of the devices every folder holds (CON, NUL, COM1…,
// with any extension): opened, it would read the console or write into nothing.
bool DeviceName(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/:");
    std::string base = path.substr(separator == std::string::npos ? 0 : separator + 1);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (char& c : base) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

FileHandle Open(const Place& place, const std::string& name, const OpenRequest& request) {
    if (DeviceName(name)) {
        errno = ENODEV;
        return kNoFile;
    }
    const std::wstring path = PathAt(place, name);
    DWORD access = GENERIC_READ;
    if (request.access != Access::Read) {
        access |= GENERIC_WRITE;
    }
    DWORD disposition = OPEN_EXISTING;
    if (request.create == Create::IfMissing) {
        disposition = OPEN_ALWAYS;
    } else if (request.create == Create::OnlyNew) {
        disposition = CREATE_NEW;
    }
    // Folders open too, so that their kind can be told; a link is opened itself when it is not
    // to be followed, and then refused.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS |
                        (request.followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    OwnerOnly owner(false);
    SECURITY_ATTRIBUTES* security = request.create != Create::Never && !OthersMayRead(request.mode)
                                        ? owner.attributes()
                                        : nullptr;
    // The right to change its access list, for SetMode, where this user has it.
    HANDLE handle = nullptr;
    if (request.access != Access::Read) {
        handle = OpenNative(path, access | READ_CONTROL | WRITE_DAC, disposition, flags, security);
    }
    if (handle == nullptr &&
        (request.access == Access::Read || GetLastError() == ERROR_ACCESS_DENIED)) {
        handle = OpenNative(path, access, disposition, flags, security);
    }
    if (handle == nullptr) {
        windows::SetErrnoFromLastError();
        return kNoFile;
    }
    if (!request.followLink) {
        BY_HANDLE_FILE_INFORMATION details;
        if (GetFileInformationByHandle(handle, &details) &&
            (details.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(handle);
            errno = ELOOP;
            return kNoFile;
        }
    }
    if (request.access == Access::Append) {
        Appending().Add(handle);
    }
    return Ours(handle);
}

void Close(FileHandle file) {
    if (file != kNoFile) {
        Appending().Remove(Native(file));
        CloseHandle(Native(file));
    }
}

bool InfoOf(FileHandle file, Info& info) {
    const HANDLE handle = Native(file);
    BY_HANDLE_FILE_INFORMATION details;
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        windows::SetErrnoFromLastError();  // no open file at all
        return false;
    }
    const bool onDisk = type == FILE_TYPE_DISK;
    if (onDisk && !GetFileInformationByHandle(handle, &details)) {
        windows::SetErrnoFromLastError();
        return false;
    }
    info = Info{};
    info.kind = KindOf(handle, onDisk ? &details : nullptr);
    if (onDisk) {
        info.size =
            (static_cast<std::uint64_t>(details.nFileSizeHigh) << 32) | details.nFileSizeLow;
        info.readOnly = (details.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        // The bits POSIX would give: a file for its owner alone is 0600, and its replacement is
        // made so too.
        const bool folder = info.kind == Kind::Folder;
        const unsigned alone = folder ? 0700 : 0600;
        const unsigned shared = folder ? 0777 : 0666;
        info.mode = OwnerAlone(handle) ? alone : shared;
        if (info.readOnly) {
            info.mode &= ~0222u;
        }
        info.volume = details.dwVolumeSerialNumber;
        info.file =
            (static_cast<std::uint64_t>(details.nFileIndexHigh) << 32) | details.nFileIndexLow;
    }
    return true;
}

bool InfoAt(const Place& place, const std::string& name, bool followLink, Info& info) {
    if (DeviceName(name)) {
        info = Info{};
        info.kind = Kind::Device;
        return true;
    }
    const std::wstring path = PathAt(place, name);
    HANDLE handle = OpenToLookAt(path, followLink);
    if (handle == nullptr) {
        windows::SetErrnoFromLastError();
        info = Info{};
        return false;
    }
    const bool known = InfoOf(Ours(handle), info);
    CloseHandle(handle);
    return known;
}

std::int64_t Read(FileHandle file, void* bytes, std::size_t count) {
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(Native(file), bytes, asked, &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        windows::SetErrnoFromLastError();
        return -1;
    }
    return got;
}

std::int64_t ReadAt(FileHandle file, void* bytes, std::size_t count, std::uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(Native(file), bytes, asked, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        windows::SetErrnoFromLastError();
        return -1;
    }
    return got;
}

std::int64_t Write(FileHandle file, const void* bytes, std::size_t count) {
    const HANDLE handle = Native(file);
    OVERLAPPED atTheEnd = {};
    atTheEnd.Offset = 0xFFFFFFFF;  // both halves all ones: at the end, wherever that is now
    atTheEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!WriteFile(handle, bytes, asked, &written, Appending().Has(handle) ? &atTheEnd : nullptr)) {
        windows::SetErrnoFromLastError();
        return -1;
    }
    return written;
}

bool Truncate(FileHandle file, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(Native(file), FileEndOfFileInfo, &end, sizeof end)) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool Flush(FileHandle file) {
    if (!FlushFileBuffers(Native(file))) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool FlushData(FileHandle file) {
    return Flush(file);
}

bool FlushFolder(FileHandle) {
    // A folder's entries cannot be flushed on Windows; the renames ask to be written through.
    return true;
}

bool SetMode(FileHandle file, unsigned mode) {
    if (OthersMayRead(mode) || OwnerAlone(Native(file))) {
        return true;  // the access list the folder gives it, or its owner's alone already
    }
    if (!SetOwnerOnly(Native(file), false)) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

void KeepOwner(FileHandle, const Info&) {
    // A replacement is made by this user and inherits the folder's access list.
}

// FileRenameInfoEx, which the headers declare only for builds that need Windows 10.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Replaces a file of the same folder in one step even while it is open elsewhere (the queue's
// other copies hold theirs), as a rename does on POSIX: the open handles keep the old file. Asks
// the file system for this by the file's handle, which NTFS grants from Windows 10 on. Whether
// the system offered it; a refusal of the rename itself is told in GetLastError.
std::optional<bool> RenameOverOpenFile(const std::wstring& fromPath, const std::string& to) {
    HANDLE file = OpenNative(fromPath, DELETE | GENERIC_WRITE | SYNCHRONIZE, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == nullptr) {
        return std::nullopt;  // a folder, say: MoveFileExW tells
    }
    const std::wstring name = windows::Wide(to);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    const DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(info, &flags, sizeof flags);  // the field that newer headers call Flags
    info->RootDirectory = nullptr;            // a bare name: the same folder
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    const bool renamed = Patiently(
        [&] {
            return SetFileInformationByHandle(file, kFileRenameInfoEx, info,
                                              static_cast<DWORD>(buffer.size())) != 0;
        },
        false);
    const DWORD error = GetLastError();
    // Written through, as MOVEFILE_WRITE_THROUGH would: the file's entry goes to the disk too.
    const bool flushed = !renamed || FlushFileBuffers(file) != 0;
    const DWORD flushError = GetLastError();
    CloseHandle(file);
    if (!renamed && (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                     error == ERROR_INVALID_FUNCTION)) {
        return std::nullopt;  // an older Windows, or a file system without it
    }
    SetLastError(renamed ? flushError : error);
    return renamed && flushed;
}

// Where a rename may not replace an open file (before Windows 10, off NTFS, under Wine), the
// file is replaced as ReplaceFileW does it: the open file moves aside under a name of its own,
// which is then removed, and its open handles keep it until they close.
bool ReplaceFileOpenElsewhere(const std::wstring& fromPath, const std::wstring& toPath) {
    static std::atomic<unsigned> replacements{0};
    const std::wstring aside = toPath + L".replaced-" + std::to_wstring(GetCurrentProcessId()) +
                               L"-" + std::to_wstring(++replacements);
    if (!ReplaceFileW(toPath.c_str(), fromPath.c_str(), aside.c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return false;
    }
    DeleteFileW(aside.c_str());  // a leftover is harmless; the replacement stands either way
    return true;
}

bool Rename(const Place& place, const std::string& from, const std::string& to, bool replace) {
    const std::wstring fromPath = PathAt(place, from);
    if (replace && !place.folderPath.empty() && to.find_first_of("\\/") == std::string::npos) {
        if (const std::optional<bool> renamed = RenameOverOpenFile(fromPath, to)) {
            if (!*renamed) {
                windows::SetErrnoFromLastError();
            }
            return *renamed;
        }
    }
    const std::wstring toPath = PathAt(place, to);
    // Written through: the rename is on the disk when the call returns. Without the right to
    // replace, a file of the new name makes it fail, in one step.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    const auto renamed = [&] {
        if (MoveFileExW(fromPath.c_str(), toPath.c_str(), flags)) {
            return true;
        }
        return replace && GetLastError() == ERROR_ACCESS_DENIED &&
               ReplaceFileOpenElsewhere(fromPath, toPath);
    };
    if (!Patiently(renamed, replace)) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool Remove(const Place& place, const std::string& name) {
    const std::wstring path = PathAt(place, name);
    if (!Patiently([&] { return DeleteFileW(path.c_str()) != 0; }, true)) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& path, bool ownerOnly) {
    OwnerOnly owner(true);
    const std::wstring wide = PathAt(kNoFolder, path);
    if (!CreateDirectoryW(wide.c_str(), ownerOnly ? owner.attributes() : nullptr)) {
        windows::SetErrnoFromLastError();
        // A file where a folder of the path should be: told as POSIX tells it.
        const std::size_t separator = wide.find_last_of(L"\\/");
        if (errno == ENOENT && separator != std::wstring::npos) {
            const DWORD parent = GetFileAttributesW(wide.substr(0, separator).c_str());
            if (parent != INVALID_FILE_ATTRIBUTES && (parent & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                errno = ENOTDIR;
            }
        }
        return false;
    }
    return true;
}

void RemoveTree(const std::string& path) {
    RemoveTreeAt(PathAt(kNoFolder, path));
}

bool ListNames(const Place& place, const std::string& name, std::vector<std::string>& names) {
    std::wstring pattern = PathAt(place, name);
    if (!pattern.empty() && !IsSeparator(pattern.back())) {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    names.clear();
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            return true;  // an empty folder (of a drive's root, which lacks . and ..)
        }
        windows::SetErrnoFromLastError();
        return false;
    }
    do {
        const std::wstring entry = found.cFileName;
        if (entry != L"." && entry != L"..") {
            names.push_back(windows::Utf8(entry));
        }
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        errno = windows::ErrnoOf(error);
        return false;
    }
    return true;
}

std::string FileBehindLink(const std::string& path) {
    const std::wstring wide = PathAt(kNoFolder, path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    HANDLE handle = OpenToLookAt(wide, true);
    if (handle == nullptr) {
        return path;  // a link that leads nowhere: replaced by the file
    }
    std::wstring target(MAX_PATH, L'\0');
    DWORD length =
        GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
    if (length >= target.size()) {
        target.resize(length + 1);
        length =
            GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
    }
    CloseHandle(handle);
    if (length == 0 || length >= target.size()) {
        return path;
    }
    target.resize(length);
    if (target.starts_with(L"\\\\?\\UNC\\")) {
        target = L"\\\\" + target.substr(8);
    } else if (target.starts_with(L"\\\\?\\")) {
        target = target.substr(4);
    }
    return windows::Utf8(target);
}

bool TryLock(FileHandle file) {
    // One byte far past any end the file will reach: Windows' locks keep others from reading and
    // writing what they cover, and the locked files are read and written by every copy.
    OVERLAPPED at = {};
    at.Offset = 0;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(Native(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
        return true;  // a file system that keeps no locks
    }
    errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                       : windows::ErrnoOf(error);
    return false;
}

void Unlock(FileHandle file) {
    OVERLAPPED at = {};
    at.OffsetHigh = 0x7FFFFFFF;
    UnlockFileEx(Native(file), 0, 1, 0, &at);
}

ProcessId CurrentProcess() {
    return static_cast<ProcessId>(GetCurrentProcessId());
}

bool ProcessRuns(ProcessId process) {
    if (process <= 0 || process > 0xFFFFFFFF) {
        return false;
    }
    HANDLE handle =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        // Another user's process is there, though this one may not look at it.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    const bool running = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

char PathSeparator() {
    return '\\';
}

std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return ".";
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return ".";
    }
    path.resize(separator);
    return windows::Utf8(path);
}

}  // namespace keppora::system_files
