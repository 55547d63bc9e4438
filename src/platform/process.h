#pragma once

// What the program asks of its own process, and of the command line it was started with.

#include <string>
#include <vector>

namespace keppora {

// Sets the process up before anything else runs: a write past the file size limit then fails
// with its own reason (文件太大) instead of ending the program in the middle of a change (POSIX),
// and the system shows no dialog of its own for a missing disk (Windows).
void PrepareProcess();

// The command line's arguments in UTF-8, the program's name first. On Windows they are read as
// the system keeps them (UTF-16), not in the code page, so a path of any language arrives whole.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

// The exit code of a process that was killed outright (kill -9, TerminateProcess).
inline constexpr int kKilledExitCode = 137;

// Runs this program again with the arguments (its own name not among them) and waits for it to
// end; answers its exit code, kKilledExitCode when it was killed, or -1 when it did not start.
int RunThisProgramAgain(const std::vector<std::string>& arguments);

// Ends this process at once, as a power cut ends a program: nothing is flushed or cleaned up.
[[noreturn]] void KillThisProcess();

}  // namespace keppora
