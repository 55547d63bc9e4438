#pragma once

// The temporary files an atomic write makes beside its target, and the removal of those a
// killed program left behind.

#include <string>
#include <string_view>

#include "platform/system_files.h"

namespace keppora {

// ".vip.ini.tmp-<pid>-<counter>" beside "vip.ini": hidden, and named after the process that
// writes it, so a leftover shows whose it was.
std::string TemporaryName(std::string_view target, ProcessId pid, unsigned counter);

// The process that made a temporary of that name, or 0 for any other name.
ProcessId TemporaryOwner(std::string_view fileName);

// Whether the process runs. This process counts as not running: it holds nothing half-made
// between its own writes.
bool ProcessStillRuns(ProcessId pid);

// Removes the temporaries in the folder whose process no longer runs (or is this one, which
// has none open between writes); a temporary of a running process is left alone. Run on the
// data folder at start-up, before the first save, and on no other folder.
void RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace keppora
