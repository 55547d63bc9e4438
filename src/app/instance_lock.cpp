#include "app/instance_lock.h"

#include "platform/gui/qt_text.h"
#include "store/data_folder.h"

namespace keppora::app {

Result<std::unique_ptr<QLockFile>> LockDataFolder(const std::string& dataFolder) {
    auto lock = std::make_unique<QLockFile>(gui::ToQString(dataFolder) + QLatin1Char('/') +
                                            gui::ToQString(kInstanceLockName));
    // Held for the whole run, which may be days: only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        return lock;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        return Status::Fail(kAlreadyRunningMessage);
    }
    return Status::Fail("无法在数据文件夹里建立锁文件，请检查文件夹的权限：" + dataFolder);
}

}  // namespace keppora::app
