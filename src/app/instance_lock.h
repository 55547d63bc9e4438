#pragma once

#include <QLockFile>
#include <memory>
#include <string>

#include "platform/status.h"

namespace keppora::app {

inline constexpr char kAlreadyRunningMessage[] = "Keppora 已经在运行。";

// Locks the data folder for this run of the program, so that a second copy started on the
// same folder cannot undo the first one's sales with totals it read before them. Fails with
// kAlreadyRunningMessage when another running copy holds the lock; a lock left by a copy
// that crashed is taken over.
Result<std::unique_ptr<QLockFile>> LockDataFolder(const std::string& dataFolder);

}  // namespace keppora::app
