// One copy of the program per data folder.

#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "app/instance_lock.h"

using keppora::app::LockDataFolder;

// Checks LockDataFolder, which returns a QLockFile wrapped in a Result. While the first lock is
// held, a second lock on the same folder is refused with kAlreadyRunningMessage. The folder can be
// locked again once the first lock is destroyed. A lock file left by a process that exited without
// unlocking is taken over.
class InstanceLockTest : public QObject {
    Q_OBJECT

  private slots:
    void secondCopy_isRefused_whileTheFirstRuns() {
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString();
        // Held in an optional so the lock can be destroyed at a chosen point, which releases it
        // for the last check.
        std::optional<keppora::Result<std::unique_ptr<QLockFile>>> first(LockDataFolder(path));
        QVERIFY(first->ok());
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral(".keppora.lock"))));
        const keppora::Result<std::unique_ptr<QLockFile>> second = LockDataFolder(path);
        QVERIFY(!second.ok());
        QCOMPARE(second.reason(), std::string(keppora::app::kAlreadyRunningMessage));

        first.reset();
        QVERIFY(LockDataFolder(path).ok());
    }

    void lockOfACrashedCopy_isTakenOver() {
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString();
        const pid_t child = fork();
        if (child == 0) {
            // A copy that takes the lock and dies without letting go of it.
            const keppora::Result<std::unique_ptr<QLockFile>> lock = LockDataFolder(path);
            // _exit skips destructors, so the lock file stays behind as a crash would leave it.
            _exit(lock.ok() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral(".keppora.lock"))));

        QVERIFY(LockDataFolder(path).ok());
    }
};

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "instance_lock_test.moc"
