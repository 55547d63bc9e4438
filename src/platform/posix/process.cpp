/*
 * Sets up and restarts the running process on POSIX. It ignores SIGXFSZ, hands argv back as
 * strings, and respawns the program's own file through /proc/self/exe, waiting for its exit code.
 * It can also end itself with SIGKILL.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace keppora {

void PrepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv, argv + argc);
}

int RunThisProgramAgain(const std::vector<std::string>& arguments) {
    std::string self = "/proc/self/exe";
    std::vector<char*> argv{self.data()};
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) != child) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFSIGNALED(status)) {
        // A death by signal maps as a shell maps it, 128 plus the signal: SIGTERM (15) gives 143,
        // while SIGKILL is answered as kKilledExitCode.
        return WTERMSIG(status) == SIGKILL ? kKilledExitCode : 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KillThisProcess() {
    kill(getpid(), SIGKILL);
    _exit(kKilledExitCode);  // never reached
}

}  // namespace keppora
