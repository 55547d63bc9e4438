/*
 * Tests DailyBackup::BeforeChange, which copies the member file and the ledger into one folder per
 * day under the data folder's 备份 folder before a change is made. The fixture writes both files and
 * builds the store paths from the temporary directory. Each test then calls BeforeChange with a
 * fixed date, and Days() lists what the backup folder holds. The tests check that a day is copied
 * only once, even by a new DailyBackup object, and that the copies are readable only by their
 * owner. They also check that missing files are skipped, that thirty day folders are kept, that a
 * half-made folder is replaced, and that a failed backup says why and can be tried again.
 */
#include "store/folder/daily_backup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/system_helpers.h"
#include "common/temp_run_directory.h"

namespace keppora {
namespace {

namespace fs = std::filesystem;

// The year and time are fixed, so only the month and day vary. As the tests show, the day folder
// is named year-month-day with zero padding: Day(12, 13) gives 2026-12-13.
DateTime Day(int month, int day) {
    return {2026, month, day, 9, 30, 0};
}

class DailyBackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Put("vip.ini", kMembers);
        dir.Put("账目明细.txt", kLedger);
    }
    // Lists every entry in the backup folder, including ones the backup did not make. The names
    // are sorted so that checks don't depend on the order the directory is iterated in.
    std::vector<std::string> Days() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FsPath(dir.File("备份")))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string kMembers = "[8880123]\r\n\xBB\xFD\xB7\xD6=100\r\n";
    const std::string kLedger = "50  \xB5\xB1\r\n";
    testing::TempRunDirectory dir;
    // This is built from dir.path(). Members are initialised in declaration order, so dir must
    // stay declared above paths.
    StorePaths paths = MakeStorePaths(dir.path());
    DailyBackup backup;
};

TEST_F(DailyBackupTest, firstChangeOfTheDay_copiesBothFilesByteForByte_andOnlyOnce) {
    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 13)).ok());
    EXPECT_EQ(dir.Read("备份/2026-12-13/vip.ini"), kMembers);
    EXPECT_EQ(dir.Read("备份/2026-12-13/账目明细.txt"), kLedger);

    // The live file changes after the day's first copy. The two later calls on the same day must
    // leave that copy as it was.
    dir.Put("vip.ini", "changed by the day's first sale");
    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 13)).ok());
    // The new object has none of the first object's state. Whatever stops a second copy therefore
    // cannot rest on that state alone.
    DailyBackup nextRun;  // the program started again the same day
    ASSERT_TRUE(nextRun.BeforeChange(paths, Day(12, 13)).ok());
    EXPECT_EQ(dir.Read("备份/2026-12-13/vip.ini"), kMembers) << "the day starts as it was";

    // A new date makes a new folder, copied from the files as they are now.
    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 14)).ok());
    EXPECT_EQ(dir.Read("备份/2026-12-14/vip.ini"), "changed by the day's first sale");
    EXPECT_EQ(Days(), (std::vector<std::string>{"2026-12-13", "2026-12-14"}));
}

// The copies hold the members' names and phones and the password: no more widely readable
// than the files they copy, in folders for their owner alone.
TEST_F(DailyBackupTest, copies_areNoMoreReadableThanTheFiles) {
    // The originals get restrictive modes first, so the copies' modes can be checked against them.
    ASSERT_TRUE(testing::SetModeWhereKept(dir.File("vip.ini"), 0600));
    ASSERT_TRUE(testing::SetModeWhereKept(dir.File("账目明细.txt"), 0640));
    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 13)).ok());
    const auto ownerOnly = [&](const std::string& name) {
        return testing::OnlyOwnerMayRead(dir.File(name));
    };
    EXPECT_TRUE(ownerOnly("备份"));
    EXPECT_TRUE(ownerOnly("备份/2026-12-13"));
    EXPECT_TRUE(ownerOnly("备份/2026-12-13/vip.ini"));
    if (!testing::OnWindows()) {
        const auto mode = [&](const std::string& name) { return testing::ModeOf(dir.File(name)); };
        EXPECT_EQ(mode("备份/2026-12-13/vip.ini"), 0600u);
        // The ledger was 0640, so only the bits for others are required to be clear.
        EXPECT_EQ(mode("备份/2026-12-13/账目明细.txt") & 0007, 0u);
        EXPECT_EQ(mode("备份"), 0700u);
    }
}

TEST_F(DailyBackupTest, filesThatAreNotThere_areNotCopied) {
    fs::remove(FsPath(dir.File("账目明细.txt")));
    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 13)).ok());
    EXPECT_TRUE(dir.Exists("备份/2026-12-13/vip.ini"));
    EXPECT_FALSE(dir.Exists("备份/2026-12-13/账目明细.txt"));
}

TEST_F(DailyBackupTest, thirtyDaysAreKept_andNothingElseInTheFolderIsTouched) {
    fs::create_directories(FsPath(dir.File("备份/照片")));
    dir.Put("备份/说明.txt", "mine");
    for (int day = 1; day <= 31; ++day) {
        ASSERT_TRUE(backup.BeforeChange(paths, Day(1, day)).ok()) << day;
    }
    const std::vector<std::string> days = Days();
    ASSERT_EQ(days.size(), 32u);  // 30 days, 照片 and 说明.txt
    // Sorting compares bytes as unsigned, so the digit-led day names come before the two Chinese
    // names. Of the 31 days, January 1 is the one pruned, which puts January 31 at index 29.
    EXPECT_EQ(days.front(), "2026-01-02") << "the oldest day went";
    EXPECT_EQ(days[29], "2026-01-31");
    EXPECT_EQ(dir.Read("备份/说明.txt"), "mine");
    EXPECT_TRUE(fs::is_directory(FsPath(dir.File("备份/照片"))));
}

TEST_F(DailyBackupTest, halfMadeDayOfAKilledRun_isRemoved_andTheDayMadeWhole) {
    // A making-folder tagged with the id of a process that has ended stands for a run killed
    // partway through a copy.
    const std::string killed = "备份/.2026-12-13.making-" + std::to_string(testing::EndedProcess());
    fs::create_directories(FsPath(dir.File(killed)));
    dir.Put(killed + "/vip.ini", "half");

    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 13)).ok());
    // The leftover folder is gone, and only the finished day remains.
    EXPECT_EQ(Days(), std::vector<std::string>{"2026-12-13"});
    EXPECT_EQ(dir.Read("备份/2026-12-13/vip.ini"), kMembers);
}

TEST_F(DailyBackupTest, aBackupThatCannotBeMade_saysWhy_andIsTriedAgain) {
    // A plain file where the folder should be makes every folder creation under it fail.
    dir.Put("备份", "a file where the folder should be");
    const Status failed = backup.BeforeChange(paths, Day(12, 13));
    EXPECT_FALSE(failed.ok());
    // rfind with position 0 returns 0 only when the reason begins with this prefix. The prefix
    // names the half-made folder that could not be created.
    EXPECT_EQ(failed.reason().rfind(
                  "无法创建文件夹 " + JoinPath(dir.File("备份"), ".2026-12-13.making-"), 0),
              0u)
        << failed.reason();
    EXPECT_TRUE(failed.reason().ends_with("：路径中有一部分不是文件夹")) << failed.reason();
    // A failed backup leaves the live member file untouched.
    EXPECT_EQ(dir.Read("vip.ini"), kMembers);

    // Once the obstacle is removed, the same day is backed up, so the failure was not recorded as
    // a finished day.
    fs::remove(FsPath(dir.File("备份")));
    ASSERT_TRUE(backup.BeforeChange(paths, Day(12, 13)).ok());
    EXPECT_EQ(dir.Read("备份/2026-12-13/vip.ini"), kMembers);
}

}  // namespace
}  // namespace keppora
