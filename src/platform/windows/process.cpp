#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "platform/windows/windows_text.h"

namespace keppora {

void PrepareProcess() {
    // A drive without its disk (a card reader, a USB stick pulled out) fails the call that
    // reached it, instead of stopping the counter with a dialog of the system's own.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The program is a windowed one, so a console it was started from is not its own: --help
    // and the command-line actions write there all the same. Output already sent to a pipe or
    // a file stays so.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) &&
        AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(windows::Utf8(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

namespace {

// One argument as the C runtime of the program started reads it back (CommandLineToArgvW's
// rules): quoted when it holds a blank or a quote, with the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

int RunThisProgramAgain(const std::vector<std::string>& arguments) {
    wchar_t self[MAX_PATH * 4] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0) {
        return -1;
    }
    std::wstring line = Quoted(self);
    for (const std::string& argument : arguments) {
        line += L" " + Quoted(windows::Wide(argument));
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(code) : -1;
}

void KillThisProcess() {
    TerminateProcess(GetCurrentProcess(), kKilledExitCode);
    for (;;) {
        Sleep(INFINITE);  // TerminateProcess does not return for the process it ends
    }
}

}  // namespace keppora
