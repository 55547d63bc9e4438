#include "app/instance_lock.h"

#include <QCoreApplication>
#include <QString>

#include "platform/gui/qt_text.h"
#include "store/data_folder.h"

namespace keppora::app {
namespace {

// A lock left by a copy that crashed, under a process number this run was given again. Windows
// reuses numbers (Wine after a restart gives out the same ones), and the lock file's check then
// finds a running keppora.exe of that number: this one, which holds no lock yet.
bool LeftUnderThisProcessNumber(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString program;
    return lock.getLockInfo(&pid, &host, &program) && pid == QCoreApplication::applicationPid();
}

}  // namespace

Result<std::unique_ptr<QLockFile>> LockDataFolder(const std::string& dataFolder) {
    auto lock = std::make_unique<QLockFile>(gui::ToQString(dataFolder) + QLatin1Char('/') +
                                            gui::ToQString(kInstanceLockName));
    // Held for the whole run, which may be days: only a dead holder makes it stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        return lock;
    }
    if (lock->error() == QLockFile::LockFailedError && LeftUnderThisProcessNumber(*lock) &&
        lock->removeStaleLockFile() && lock->tryLock(0)) {
        return lock;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        return Status::Fail(kAlreadyRunningMessage);
    }
    return Status::Fail("无法在数据文件夹里建立锁文件，请检查文件夹的权限：" + dataFolder);
}

}  // namespace keppora::app
