#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it
// over the target, keeping the target's permissions. On any failure the target is untouched
// and the temporary file is removed.
Status ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Test seam: makes the next atomic writes fail at a chosen step, as a full disk or a failing
// device would. Only tests use it.
enum class AtomicWriteStep { None, Create, Write, Sync, Rename };
class AtomicWriteFault {
  public:
    explicit AtomicWriteFault(AtomicWriteStep step);  // installs the fault
    ~AtomicWriteFault();                              // removes it
    AtomicWriteFault(const AtomicWriteFault&) = delete;
    AtomicWriteFault& operator=(const AtomicWriteFault&) = delete;
};

}  // namespace keppora
