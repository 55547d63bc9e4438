#include "platform/file_lock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "common/temp_folder.h"

namespace keppora {
namespace {

using std::chrono::milliseconds;

// Whether the thread sleeps, as LockFile does between two tries once a try found the lock held.
bool SleepsBetweenTries(pid_t thread) {
    std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    call >> number;
#ifdef SYS_nanosleep
    if (number == SYS_nanosleep) {
        return true;
    }
#endif
    return number == SYS_clock_nanosleep;
}

TEST(LockFileTest, aSecondHolderWaits_andGetsTheLockWhenTheFirstLetsGo) {
    testing::TempFolder folder;
    const std::string path = folder.File(".vip.ini.lock");
    std::optional<Result<FileLock>> first(LockFile(path, milliseconds(0)));
    ASSERT_TRUE(first->ok()) << first->reason();

    std::atomic<pid_t> waiter = 0;
    std::atomic<bool> ended = false;
    std::optional<Result<FileLock>> second;
    std::thread waiting([&] {
        waiter = gettid();
        second.emplace(LockFile(path, milliseconds(60'000)));
        ended = true;
    });
    // The first lets go only once the second has found the lock held and waits to try again.
    while (!ended && (waiter == 0 || !SleepsBetweenTries(waiter))) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(ended) << "the second holder did not wait";
    first.reset();
    waiting.join();
    EXPECT_TRUE(second->ok()) << second->reason();
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{".vip.ini.lock"});
}

TEST(LockFileTest, aHolderThatDoesNotLetGo_isToldAfterThePatience) {
    testing::TempFolder folder;
    const std::string path = folder.File(".vip.ini.lock");
    const Result<FileLock> first = LockFile(path, milliseconds(0));
    ASSERT_TRUE(first.ok());
    const Result<FileLock> refused = LockFile(path, milliseconds(60));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), "文件正被另一个程序使用，请稍后再试");
}

}  // namespace
}  // namespace keppora
