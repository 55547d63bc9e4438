// The folder shared by real processes: another program holding the member file, two copies
// adding to one card at once, and the day's first change backing up the files as they were.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/gbk.h"
#include "common/temp_run_directory.h"
#include "platform/change_key.h"
#include "platform/file_lock.h"
#include "platform/text.h"
#include "store/folder/folder_store.h"

namespace keppora {
namespace {

using std::chrono::milliseconds;

using testing::Gbk;

constexpr DateTime kMorning{2026, 12, 13, 9, 0, 0};

class FolderProcessesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Put("vip.ini", "[8880123]\r\n" + Gbk("积分") + "=100\r\n");
        dir.Put("8880123.txt", "x");
        dir.Put("账目明细.txt", "");
    }
    FolderStore Store(milliseconds patience = milliseconds(3000)) {
        return FolderStore(dir.path(), {patience, [] { return kMorning; }});
    }
    static PointsEntry Sale(const std::string& seen) {
        return {EntryKind::Addition, "8880123", seen, "1", {}, kMorning, NewChangeKey()};
    }

    testing::TempRunDirectory dir;
};

// Waits for the child and tells whether it ended well.
bool EndedWell(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FolderProcessesTest, memberFileHeldByAnotherProcess_isRefusedAfterThePatience) {
    // The holder says when it holds the lock, and lets go only when told: until this end of
    // `letGo` is closed.
    int held[2], letGo[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(letGo), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(letGo[1]);
        Result<FileLock> lock = LockFile(dir.File(".vip.ini.lock"), milliseconds(1000));
        const char told = lock.ok() ? 'y' : 'n';
        (void)!write(held[1], &told, 1);
        char ignored = 0;
        (void)!read(letGo[0], &ignored, 1);
        _exit(0);
    }
    close(letGo[0]);
    close(held[1]);
    char told = 0;
    ASSERT_EQ(read(held[0], &told, 1), 1);
    close(held[0]);
    ASSERT_EQ(told, 'y');

    FolderStore store = Store(milliseconds(200));
    const Result<Saved> sale = store.AddPoints(Sale("100"));
    close(letGo[1]);
    EXPECT_EQ(sale.kind(), Failure::Unavailable);
    EXPECT_EQ(sale.reason().rfind("会员文件现在不能修改：", 0), 0u) << sale.reason();
    EXPECT_TRUE(EndedWell(holder));
    EXPECT_EQ(dir.Read("8880123.txt"), "x");

    // Once it lets go, the same sale goes through.
    EXPECT_TRUE(store.AddPoints(Sale("100")).ok());
}

// Each copy adds 1 point at a time, looking the card up again whenever the other copy changed
// it since: no addition is lost, and each is recorded once.
TEST_F(FolderProcessesTest, twoProcessesAddingToOneCard_loseNothing) {
    constexpr int kSalesEach = 40;
    const auto sell = [&] {
        FolderStore store = Store();
        int sold = 0;
        for (int tries = 0; sold < kSalesEach && tries < 50 * kSalesEach; ++tries) {
            const Result<CardRecord> card = store.LookUp("8880123");
            if (!card.ok()) {
                return false;
            }
            const Result<Saved> sale = store.AddPoints(Sale(card->member.points));
            if (sale.ok()) {
                ++sold;
            } else if (sale.kind() != Failure::ChangedSince) {
                return false;
            }
        }
        return sold == kSalesEach;
    };
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(sell() ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        EXPECT_TRUE(EndedWell(child));
    }
    FolderStore store = Store();
    EXPECT_EQ(store.LookUp("8880123")->member.points, std::to_string(100 + 2 * kSalesEach));
    const std::string line = Gbk("1  当前时间：2026年12月13日9时0分0秒\r\n");
    std::string ledger;
    for (int i = 0; i < 2 * kSalesEach; ++i) {
        ledger += line;
    }
    EXPECT_EQ(dir.Read("账目明细.txt"), ledger);
    EXPECT_FALSE(dir.Exists(".keppora.journal"));
}

TEST_F(FolderProcessesTest, theDaysFirstChange_backsUpTheFilesAsTheyWereBeforeIt) {
    FolderStore store = Store();
    const std::string before = dir.Read("vip.ini");
    ASSERT_TRUE(store.AddPoints(Sale("100")).ok());
    ASSERT_TRUE(store.AddPoints(Sale("101")).ok());
    EXPECT_EQ(dir.Read("备份/2026-12-13/vip.ini"), before);
    EXPECT_EQ(dir.Read("备份/2026-12-13/账目明细.txt"), "");
    EXPECT_NE(dir.Read("vip.ini"), before);
}

}  // namespace
}  // namespace keppora
