/*
 * Answers the system helpers on POSIX through chmod, umask, stat, the thread's /proc entry and
 * fork.
 */
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/system_helpers.h"

namespace keppora::testing {

bool OnWindows() {
    return false;
}

bool MakeReadOnly(const std::string& path) {
    return chmod(path.c_str(), 0444) == 0;
}

bool SetModeWhereKept(const std::string& path, unsigned mode) {
    return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

unsigned SetFileMask(unsigned mask) {
    return umask(static_cast<mode_t>(mask));
}

bool OnlyOwnerMayRead(const std::string& path) {
    struct stat info {};
    // 077 covers every permission bit of group and others; if any is set, more than the owner has
    // access.
    return stat(path.c_str(), &info) == 0 && (info.st_mode & 077) == 0;
}

long long ThisThread() {
    return gettid();
}

bool ThreadSleeps(long long thread) {
    std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    // The first field is the number of the system call the thread is blocked in; an unreadable
    // file leaves -1, which matches neither sleep.
    call >> number;
#ifdef SYS_nanosleep
    if (number == SYS_nanosleep) {
        return true;
    }
#endif
    return number == SYS_clock_nanosleep;
}

ProcessId RunningProcess() {
    return 1;  // init always runs
}

ProcessId EndedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    // Reaping the child that exited at once leaves a number whose process has ended.
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace keppora::testing
