#include "platform/temporary_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace keppora {
namespace {

constexpr std::string_view kMark = ".tmp-";

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool ProcessStillRuns(pid_t pid) {
    return pid != getpid() && (kill(pid, 0) == 0 || errno == EPERM);
}

std::string TemporaryName(std::string_view target, pid_t pid, unsigned counter) {
    // Keep the name within the usual 255-byte limit.
    std::string name = ".";
    name.append(target.substr(0, 200));
    name.append(kMark).append(std::to_string(pid)).append("-").append(std::to_string(counter));
    return name;
}

pid_t TemporaryOwner(std::string_view fileName) {
    const std::size_t mark = fileName.rfind(kMark);
    if (fileName.size() < 2 || fileName.front() != '.' || mark == std::string_view::npos ||
        mark == 0) {
        return 0;
    }
    const std::string_view rest = fileName.substr(mark + kMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1))) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

void RemoveLeftoverTemporaries(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const pid_t owner = TemporaryOwner(entry->d_name);
        if (owner > 0 && !ProcessStillRuns(owner)) {
            unlinkat(dirfd(listing), entry->d_name, 0);
        }
    }
    closedir(listing);
}

}  // namespace keppora
