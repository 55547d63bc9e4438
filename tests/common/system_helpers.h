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

// Sets the mask new files' permissions are made with, answering the one before (POSIX's
// umask); Windows has none, and answers 0.
unsigned SetFileMask(unsigned mask);

// A file mask while it lives.
class ScopedFileMask {
  public:
    explicit ScopedFileMask(unsigned mask) : before_(SetFileMask(mask)) {}
    ~ScopedFileMask() { SetFileMask(before_); }
    ScopedFileMask(const ScopedFileMask&) = delete;
    ScopedFileMask& operator=(const ScopedFileMask&) = delete;

  private:
    unsigned before_;
};

// Whether only the file's owner may read it: no permission bits for group or others (POSIX), an
// access list that allows no one but the user and the system itself (Windows).
bool OnlyOwnerMayRead(const std::string& path);

// The calling thread, as ThreadSleeps knows it.
long long ThisThread();

// Whether the thread has gone to sleep in a timed wait (as a lock's holder-to-be does between
// tries). Windows tells no such thing without a debugger's rights: there it answers true once
// the thread has been watched for 300 ms, which is a wait, not a proof.
bool ThreadSleeps(long long thread);

// A process that runs while the test does, other than the test itself.
ProcessId RunningProcess();

// A process that has ended, whose number no running process has.
ProcessId EndedProcess();

}  // namespace keppora::testing
