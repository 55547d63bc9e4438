#pragma once

// What the tests ask of the system beside the program's own platform layer: to make a file
// read-only, to find a process that runs and one that has ended, whether a file is readable by
// its owner alone. One header; the answers differ between POSIX and Windows.

#include <string>

#include "platform/system_files.h"

namespace keppora::testing {

// Whether the tests run on Windows (under Wine, here).
bool OnWindows();

// Makes the file read-only: no write bits (POSIX), the read-only attribute (Windows).
bool MakeReadOnly(const std::string& path);

// Sets the permission bits where the system has them; nothing on Windows.
bool SetModeWhereKept(const std::string& path, unsigned mode);

// Whether only the file's owner may read it: mode 0600 or 0700 (POSIX), an access list that no
// one else is in but the system itself (Windows).
bool OnlyOwnerMayRead(const std::string& path);

// A process that runs while the test does, other than the test itself.
ProcessId RunningProcess();

// A process that has ended, whose number no running process has.
ProcessId EndedProcess();

}  // namespace keppora::testing
