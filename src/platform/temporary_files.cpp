/*
 * Builds and parses the names of atomic-write temporaries and clears the ones a dead process left.
 * TemporaryName writes a dot, the target, kMark, the pid, a dash and the counter. TemporaryOwner
 * reads the pid back from that layout. RemoveLeftoverTemporaries lists a folder and deletes each
 * name whose owner ProcessStillRuns rejects.
 */
#include "platform/temporary_files.h"

#include <charconv>
#include <vector>

#include "platform/files.h"

namespace keppora {
namespace {

constexpr std::string_view kMark = ".tmp-";

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool ProcessStillRuns(ProcessId pid) {
    return pid != system_files::CurrentProcess() && system_files::ProcessRuns(pid);
}

std::string TemporaryName(std::string_view target, ProcessId pid, unsigned counter) {
    // Keep the name within the usual 255-byte limit.
    std::string name = ".";
    name.append(target.substr(0, 200));
    name.append(kMark).append(std::to_string(pid)).append("-").append(std::to_string(counter));
    return name;
}

ProcessId TemporaryOwner(std::string_view fileName) {
    // rfind takes the last mark, so a target that itself holds ".tmp-" still parses. For example,
    // ".vip.ini.tmp-4321-7" gives mark 8, rest "4321-7", dash 4 and owner 4321.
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
    ProcessId pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // A pid too large for ProcessId makes from_chars fail, and 0 is returned.
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

void RemoveLeftoverTemporaries(const std::string& folder) {
    std::vector<std::string> names;
    if (!system_files::ListNames(system_files::kNoFolder, folder, names)) {
        return;
    }
    for (const std::string& name : names) {
        const ProcessId owner = TemporaryOwner(name);
        // Owner 0 means the name is not a temporary. A failed Remove is ignored and the loop goes
        // on.
        if (owner > 0 && !ProcessStillRuns(owner)) {
            system_files::Remove(system_files::kNoFolder, JoinPath(folder, name));
        }
    }
}

}  // namespace keppora
