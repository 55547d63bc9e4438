#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "common/system_helpers.h"
#include "common/temp_folder.h"

namespace keppora {
namespace {

using std::chrono::milliseconds;

TEST(LockFileTest, aSecondHolderWaits_andGetsTheLockWhenTheFirstLetsGo) {
    testing::TempFolder folder;
    const std::string path = folder.File(".vip.ini.lock");
    std::optional<Result<FileLock>> first(LockFile(path, milliseconds(0)));
    ASSERT_TRUE(first->ok()) << first->reason();

    std::atomic<long long> waiter = 0;
    std::atomic<bool> ended = false;
    std::optional<Result<FileLock>> second;
    std::thread waiting([&] {
        waiter = testing::ThisThread();
        second.emplace(LockFile(path, milliseconds(60'000)));
        ended = true;
    });
    // The first lets go only once the second has found the lock held and waits to try again.
    while (!ended && (waiter == 0 || !testing::ThreadSleeps(waiter))) {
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

// The sending turn of the queue: taken at once or not at all, by one holder at a time, also by
// two in one process, and given back when its holder ends.
TEST(TryLockFileInTest, oneHolderAtATime_andNoWait) {
    testing::TempFolder folder;
    Result<Folder> opened = Folder::Open(folder.path());
    ASSERT_TRUE(opened.ok());
    {
        Result<std::optional<FileLock>> first = TryLockFileIn(*opened, ".keppora.queue.lock");
        ASSERT_TRUE(first.ok()) << first.reason();
        ASSERT_TRUE(first->has_value());
        const auto start = std::chrono::steady_clock::now();
        const Result<std::optional<FileLock>> second =
            TryLockFileIn(*opened, ".keppora.queue.lock");
        ASSERT_TRUE(second.ok()) << second.reason();
        EXPECT_FALSE(second->has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    const Result<std::optional<FileLock>> again = TryLockFileIn(*opened, ".keppora.queue.lock");
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->has_value());
    EXPECT_TRUE(testing::OnlyOwnerMayRead(folder.File(".keppora.queue.lock")));
}

}  // namespace
}  // namespace keppora
