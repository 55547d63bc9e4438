#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/temp_folder.h"

namespace keppora {
namespace {

using std::chrono::milliseconds;

TEST(LockFileTest, aSecondHolderWaits_andGetsTheLockWhenTheFirstLetsGo) {
    testing::TempFolder folder;
    const std::string path = folder.File(".vip.ini.lock");
    std::optional<Result<FileLock>> first(LockFile(path, milliseconds(0)));
    ASSERT_TRUE(first->ok()) << first->reason();

    std::thread lettingGo([&first] {
        std::this_thread::sleep_for(milliseconds(100));
        first.reset();
    });
    const Result<FileLock> second = LockFile(path, milliseconds(5000));
    lettingGo.join();
    EXPECT_TRUE(second.ok()) << second.reason();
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
