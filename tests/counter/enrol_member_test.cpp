#include <gtest/gtest.h>

#include "common/atomic_write_fault.h"
#include "common/member_items.h"
#include "common/system_helpers.h"
#include "common/temp_run_directory.h"
#include "counter/enrol_member.h"
#include "counter/fake_screen.h"
#include "platform/atomic_write.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

using testing::FakeScreen;
using testing::Message;
using testing::Refusal;

const Message kSuccess = testing::Told("添加会员成功！", "成功");
const std::string kName = "\xD0\xD5\xC3\xFB";      // 姓名
const std::string kPhone = "\xCA\xD6\xBB\xFA";     // 手机
const std::string kPoints = "\xBB\xFD\xB7\xD6";    // 积分
const std::string kPassword = "\xC3\xDC\xC2\xEB";  // 密码

class EnrolMemberTest : public ::testing::Test {
  protected:
    void Fill(const char* card, const char* name, const char* phone, const char* points,
              const char* remark) {
        screen.SetText(role::kNewCardBox, card);
        screen.SetText(role::kNewNameBox, name);
        screen.SetText(role::kNewPhoneBox, phone);
        screen.SetText(role::kOpeningPointsBox, points);
        screen.SetText(role::kNewRemarkBox, remark);
    }

    testing::TempRunDirectory dir;
    testing::CounterOnFolder shop{dir.path()};
    Counter& counter = shop.counter;
    const StorePaths& paths = shop.paths;
    FakeScreen screen;
};

TEST_F(EnrolMemberTest, newMember_storesItemsAndStartsHistory_keepingTheBoxes) {
    Fill("8880123", "张三", "139", "100", "老顾客\r\n爱喝茶");
    screen.focus = role::kNewRemarkBox;
    const auto before = screen.controls;
    EnrolMember(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{kSuccess});
    EXPECT_EQ(dir.Read("vip.ini"), "[8880123]\r\n" + kName + "=\xD5\xC5\xC8\xFD\r\n" + kPhone +
                                       "=139\r\n" + kPoints + "=100\r\n");
    EXPECT_EQ(dir.Read("8880123.txt"),
              "\xC0\xCF\xB9\xCB\xBF\xCD\r\n\xB0\xAE\xBA\xC8\xB2\xE8+100" + kPoints + " \r\n");
    EXPECT_EQ(screen.controls, before);
    EXPECT_EQ(screen.focus, role::kNewRemarkBox);
}

TEST_F(EnrolMemberTest, emptyOptionalBoxes_storeEmptyItems) {
    // A look-up's placeholder, 未找到原始备注, which enrolment replaces.
    dir.Put("8880123.txt", "\xCE\xB4\xD5\xD2\xB5\xBD\xD4\xAD\xCA\xBC\xB1\xB8\xD7\xA2");
    Fill("8880123", "张三", "", "", "");
    EnrolMember(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{kSuccess});
    EXPECT_EQ(dir.Read("8880123.txt"), "+" + kPoints + " \r\n");
    EXPECT_EQ(dir.Read("vip.ini"), "[8880123]\r\n" + kName + "=\xD5\xC5\xC8\xFD\r\n" + kPhone +
                                       "=\r\n" + kPoints + "=\r\n");
}

// A member with a name is taken even without points: enrolling the number again would put
// another person's name on the card and replace its history.
TEST_F(EnrolMemberTest, cardWithANameButNoPoints_isTaken) {
    Fill("8880123", "甲", "1", "", "");
    EnrolMember(screen, counter);
    const std::string vip = dir.Read("vip.ini");
    const std::string history = dir.Read("8880123.txt");
    Fill("8880123", "冒名", "2", "5", "");
    EnrolMember(screen, counter);
    EXPECT_EQ(screen.messages,
              (std::vector<Message>{kSuccess, Refusal("请核对会员卡号，发现重复！")}));
    EXPECT_EQ(dir.Read("vip.ini"), vip);
    EXPECT_EQ(dir.Read("8880123.txt"), history);
}

// A card whose section was lost (a member file restored from an older copy) still has years
// of history: enrolling it again adds to that history instead of replacing it.
TEST_F(EnrolMemberTest, historyWithEntries_isKept_andTheEnrolmentAddedAtItsEnd) {
    const std::string years =
        "\xC0\xCF\xB9\xCB\xBF\xCD+5" + kPoints + " \r\n+1" + kPoints + "  x\r\n";
    dir.Put("8880123.txt", years);
    Fill("8880123", "张三", "139", "100", "回来了");
    EnrolMember(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{kSuccess});
    EXPECT_EQ(dir.Read("8880123.txt"),
              years + "\xBB\xD8\xC0\xB4\xC1\xCB+100" + kPoints + " \r\n");  // 回来了
}

TEST_F(EnrolMemberTest, refusals_comeInOrder_andWriteNothing) {
    struct Case {
        const char* card;
        const char* name;
        const char* remark;
        const char* message;
        const char* openingPoints = "100";
    };
    const Case cases[] = {
        {"", "", "", "请输入卡号，没有卡号不能办理会员哦~"},
        {"8880123", "", "", "请输入姓名，姓名是用来确认卡的主人身份的~"},
        {"88/123", "张三", "", "卡号中有不能使用的字符：/"},
        {"CON", "张三", "", "卡号不能是设备名：CON"},
        {"8880😀", "张三", "", "卡号中有不能使用的字符：😀"},
        {"账目明细", "张三", "", "卡号不能和程序自己的文件同名：账目明细"},
        {"8880123", "张😀", "", "无法保存这个字符：😀"},
        {"8880123", "张三", "🍵", "无法保存这个字符：🍵"},
        {"8880111", "张三", "", "请核对会员卡号，发现重复！"},
        // Opening points that are no number would make a member no sale could ever change.
        {"8880123", "张三", "", "开卡积分必须是整数。", "abc"},
        {"8880123", "张三", "", "开卡积分必须是整数。", "1.5"},
        // A blank at either end makes a card that looks like another.
        {"8880001　", "张三", "", "卡号不能以空格或点开头或结尾"},
        {"　8880001", "张三", "", "卡号不能以空格或点开头或结尾"},
        {"8880001 ", "张三", "", "卡号不能以空格或点开头或结尾"},
    };
    dir.Put("vip.ini", "[8880111]\r\n" + kPoints + "=0\r\n");
    dir.Put("账目明细.txt", "50  \r\n");
    for (const Case& c : cases) {
        screen.messages.clear();
        Fill(c.card, c.name, "139", c.openingPoints, c.remark);
        EnrolMember(screen, counter);
        EXPECT_EQ(screen.messages, std::vector<Message>{Refusal(c.message)}) << c.message;
        EXPECT_EQ(dir.Read("vip.ini"), "[8880111]\r\n" + kPoints + "=0\r\n");
        // On Windows CON.txt names the console in every folder: it is always there.
        const bool device = std::string(c.card) == "CON" && testing::OnWindows();
        if (std::string(c.card) != "账目明细" && !device) {
            EXPECT_FALSE(dir.Exists(std::string(c.card) + ".txt")) << c.card;
        }
    }
    EXPECT_EQ(dir.Read("账目明细.txt"), "50  \r\n") << "the ledger is no card's history";
}

TEST_F(EnrolMemberTest, adminCard_enrolsBesideThePassword) {
    dir.Put("vip.ini", "[999999]\r\n" + kPassword + "=pw\r\n");
    Fill("999999", "店长", "", "5", "");
    EnrolMember(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{kSuccess});
    EXPECT_EQ(testing::StoredItem(paths, "999999", kPasswordKey), "pw");
    EXPECT_TRUE(ReadMemberFile(paths)->PasswordMatches("pw"));
}

TEST_F(EnrolMemberTest, failedSave_isReportedInsteadOfSuccess) {
    Fill("8880123", "张三", "139", "100", "");
    {
        AtomicWriteFault fault(AtomicWriteStep::Create);
        EnrolMember(screen, counter);
    }
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("保存失败：", 0), 0u);
    EXPECT_FALSE(dir.Exists("vip.ini"));
    EXPECT_FALSE(dir.Exists("8880123.txt"));
}

// The member's items are one write: whatever fails after it, the member is whole.
TEST_F(EnrolMemberTest, membersItems_areSavedTogether_orNotAtAll) {
    Fill("8880123", "张三", "139", "100", "老顾客");
    {
        // The journal and the member file get through; the history does not.
        AtomicWriteFault fault(AtomicWriteStep::Rename, 2);
        EnrolMember(screen, counter);
    }
    EXPECT_EQ(dir.Read("vip.ini"), "[8880123]\r\n" + kName + "=\xD5\xC5\xC8\xFD\r\n" + kPhone +
                                       "=139\r\n" + kPoints + "=100\r\n");
    EXPECT_FALSE(dir.Exists("8880123.txt"));
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("会员已经添加，但记录没有保存：", 0), 0u)
        << screen.messages[0].text;
}

TEST_F(EnrolMemberTest, unreadableMemberFile_isTold_andNothingIsWritten) {
    dir.Put("vip.ini", "\xFF\xFE[\x009");  // saved as UTF-16 by a text editor
    Fill("8880123", "张三", "139", "100", "");
    EnrolMember(screen, counter);
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].text.rfind("无法读取会员文件：", 0), 0u);
    EXPECT_NE(screen.messages[0].text.find("UTF-16"), std::string::npos);
    EXPECT_EQ(dir.Read("vip.ini"), "\xFF\xFE[\x009");
    EXPECT_FALSE(dir.Exists("8880123.txt"));
}

}  // namespace
}  // namespace keppora
