#include "store/folder/member_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_run_directory.h"
#include "store/folder/folder_store.h"

namespace keppora {
namespace {

const std::string kName = "\xD0\xD5\xC3\xFB";    // 姓名
const std::string kPhone = "\xCA\xD6\xBB\xFA";   // 手机
const std::string kPoints = "\xBB\xFD\xB7\xD6";  // 积分

struct Row {
    std::string card, name, phone, points;
    bool operator==(const Row&) const = default;
};

// The rows of the table, which keeps the file they view into.
std::vector<Row> Listed(const std::string& bytes) {
    const MemberTable table = MemberTableOf(MemberFile(FileContent{true, bytes}));
    std::vector<Row> rows;
    for (const MemberRow& entry : table.rows()) {
        rows.push_back({std::string(entry.card), std::string(entry.name), std::string(entry.phone),
                        std::string(entry.points)});
    }
    return rows;
}

// Every card is listed as a look-up would show it.
TEST(ListMembersTest, listsWhatALookUpShows_inFileOrder) {
    const std::string file = kName +
                             "=stray\r\n"  //
                             "[8880002]\r\n" +
                             kName + "=\xD5\xC5\r\n" + kPhone + "=139\r\n" +  //
                             kPoints +
                             " = \"5\" \r\n"  //
                             "[999999]\r\n\xC3\xDC\xC2\xEB=pw\r\n" +
                             kName +
                             "=boss\r\n"  //
                             "[8880001]\r\n" +
                             kPoints +
                             "=0\r\n"  //
                             "[8880003]\r\n" +
                             kPhone +
                             "=138\r\n"  //
                             "[8880004]\r\n" +
                             kName + "=\r\n" + kPoints +
                             "=\r\n"  //
                             "[A5]\r\n" +
                             kPoints + "=1\r\n" + kPoints +
                             "=2\r\n"  //
                             "[a5]\r\n" +
                             kName +
                             "=later\r\n"     //
                             "[8880006]\r\n"  //
                             "[8880006]\r\n" +
                             kName + "=unreachable\r\n";
    EXPECT_EQ(Listed(file), (std::vector<Row>{
                                {"8880002", "\xD5\xC5", "139", "5"},
                                {"8880001", "", "", "0"},
                                {"A5", "", "", "1"},
                            }));
}

// Cards going up as numbers, as most shops' files have them, until one comes back; the item
// lines in the shapes a file holds them: quoted, blanks around the value, a lone CR, no line
// break at the end, an item given twice.
TEST(ListMembersTest, cardsGoingUpThenOneAgain_andItemLinesOfEveryShape) {
    const std::string file =
        "[999999]\r\n\xC3\xDC\xC2\xEB=pw\r\n"
        "[1]\r\n" +
        kName + "=\"A\"\r\n" + kPhone +
        "= 139 \r"
        "[2]\n" +
        kPoints + "=3\r\n" + kName +
        "=x\r\n"
        "[10]\r\n" +
        kPoints + "=1\r\n" + kName + "=first\r\n" + kName +
        "=second\r\n"
        "[2]\r\n" +
        kPoints +
        "=9\r\n"
        "[11]\r\n" +
        kName + "=end";
    EXPECT_EQ(Listed(file), (std::vector<Row>{
                                {"1", "A", "139", ""},
                                {"2", "x", "", "3"},
                                {"10", "first", "", "1"},
                                {"11", "end", "", ""},
                            }));
}

// Cards going up all through: the administrator's sections, wherever they are, and a card
// without name or points are still left out.
TEST(ListMembersTest, cardsGoingUpAllThrough_onlyMembersListed) {
    const std::string admin = "[999999]\r\n\xC3\xDC\xC2\xEB=pw\r\n" + kName + "=boss\r\n";
    const std::string one = "[1]\r\n" + kName + "=a\r\n";
    const std::string three = "[3]\r\n" + kPhone + "=138\r\n";
    const std::string five = "[5]\r\n" + kPoints + "=2\r\n";
    const std::vector<Row> members = {{"1", "a", "", ""}, {"5", "", "", "2"}};
    EXPECT_EQ(Listed(admin + one + five), members);
    EXPECT_EQ(Listed(one + admin + five), members);
    EXPECT_EQ(Listed(admin + one + three + five + admin), members);
}

TEST(ListMembersTest, emptyOrMissingFile_listsNobody) {
    EXPECT_TRUE(Listed("").empty());
    EXPECT_TRUE(ListMembers(MemberFile()).empty());
}

TEST(FolderMemberSearchTest, missingFile_findsNobody_unreadableOne_failsWithTheReason) {
    testing::TempRunDirectory dir;
    FolderStore store(dir.path());
    const Result<std::unique_ptr<MemberFinder>> missing = store.OpenMemberSearch();
    ASSERT_TRUE(missing.ok()) << missing.reason();
    EXPECT_TRUE((*missing)->Find("", 200, kMoreCountedAtMost)->shown.empty());

    std::filesystem::create_directory(FsPath(dir.File("vip.ini")));  // exists, but cannot be read
    const Result<std::unique_ptr<MemberFinder>> unreadable = store.OpenMemberSearch();
    EXPECT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.kind(), Failure::Unavailable);
    EXPECT_EQ(unreadable.reason(), "无法读取会员文件：无法读取文件 " + dir.File("vip.ini") +
                                       "：这是一个文件夹，不是文件");
}

}  // namespace
}  // namespace keppora
