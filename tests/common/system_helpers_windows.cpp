/*
 * Windows versions of the test helpers that tests call to check files, threads and processes. File
 * checks work on attributes and access lists, because Windows keeps no Unix permission bits.
 * Thread and process helpers return numeric ids from the Win32 API. Paths arrive as UTF-8 and are
 * widened before each W-suffixed call.
 */
#include <windows.h>

#include <aclapi.h>
#include <tlhelp32.h>

#include "common/system_helpers.h"
#include "platform/folders.h"
#include "platform/system_files.h"

namespace keppora::testing {
namespace {

// Widens a UTF-8 path through FsPath for the W-suffixed Win32 calls.
std::wstring Wide(const std::string& utf8) {
    return FsPath(utf8).wstring();
}

}  // namespace

bool OnWindows() {
    return true;
}

// Keeps every existing attribute and adds only the read-only bit; returns false when the
// attributes cannot be read.
bool MakeReadOnly(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool SetModeWhereKept(const std::string& path, unsigned mode) {
    // Windows keeps no permission bits; a file for its owner alone gets an access list so.
    if ((mode & 077) != 0) {
        return true;
    }
    const FileHandle file =
        system_files::Open(system_files::kNoFolder, path, {system_files::Access::ReadWrite});
    // The file is closed whether or not SetMode succeeded.
    const bool set = file != kNoFile && system_files::SetMode(file, mode);
    system_files::Close(file);
    return set;
}

// The argument is ignored and 0 is returned as the previous mask.
unsigned SetFileMask(unsigned) {
    return 0;
}

bool OnlyOwnerMayRead(const std::string& path) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    // Granting no one but the user and the system: set on the file, or handed down by its folder.
    bool only = list != nullptr;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE userBuffer[512] = {};
    DWORD size = sizeof userBuffer;
    GetTokenInformation(token, TokenUser, userBuffer, size, &size);
    CloseHandle(token);
    // The user SID points into userBuffer, which must stay alive through the loop.
    const PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    BYTE systemBuffer[SECURITY_MAX_SID_SIZE] = {};
    DWORD systemSize = sizeof systemBuffer;
    CreateWellKnownSid(WinLocalSystemSid, nullptr, systemBuffer, &systemSize);
    // The loop stops at the first entry granting anyone else, because only turns false.
    for (DWORD i = 0; only && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) {
            only = false;
            break;
        }
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // Deny entries and other entry types grant nothing, so only allowed entries are checked.
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        const PSID who = const_cast<DWORD*>(&allowed->SidStart);
        only = EqualSid(who, user) || EqualSid(who, systemBuffer);
    }
    // The access list lives inside the descriptor, so it is freed only after the loop.
    LocalFree(descriptor);
    return only;
}

long long ThisThread() {
    return GetCurrentThreadId();
}

// The thread is never inspected: this returns true once 300 ms have passed since the calling
// thread first asked about this id. A first call with id 7 records the tick and returns false;
// calls 300 ms later return true; asking about another id restarts the wait.
bool ThreadSleeps(long long thread) {
    static thread_local long long watched = 0;
    static thread_local ULONGLONG since = 0;
    if (watched != thread) {
        watched = thread;
        since = GetTickCount64();
    }
    return GetTickCount64() - since >= 300;
}

ProcessId RunningProcess() {
    // Any process of the system's own that runs beside the test (Wine starts a few of its own).
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    ProcessId found = 0;
    // Takes the first process whose id is neither 0 nor this process's own, and returns 0 when
    // there is none.
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId()) {
            found = entry.th32ProcessID;
        }
    }
    CloseHandle(snapshot);
    return found;
}

ProcessId EndedProcess() {
    // CreateProcessW may write into its command line, so the command is a writable array and not a
    // literal.
    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return 0;
    }
    // Waiting for the exit before closing both handles leaves the returned id naming a process
    // that has ended; 0 means cmd could not start.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);  // the number is free once no handle holds the process
    return process.dwProcessId;
}

}  // namespace keppora::testing
