#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool OnlyOwnerMayRead(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & 077) == 0;
}

ProcessId RunningProcess() {
    return 1;  // init always runs
}

ProcessId EndedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace keppora::testing
