#include "app/instance_lock.h"

#include "platform/gui/qt_text.h"
#include "store/data_folder.h"

namespace keppora::app {

std::unique_ptr<QLockFile> LockDataFolder(const std::string& dataFolder) {
    auto lock = std::make_unique<QLockFile>(gui::ToQString(dataFolder) + QLatin1Char('/') +
                                            gui::ToQString(kInstanceLockName));
    // Held for the whole run, which may be days: only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return nullptr;
    }
    return lock;
}

}  // namespace keppora::app
