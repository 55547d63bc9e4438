/*
 * Builds a MemberSearch over a GBK member file through testing::FolderMembers and checks what Find
 * returns for typed text. Matching works on whole decoded characters in name, phone and card, on
 * case-blind letters, and on pinyin initials or syllables. Blanks around the text, the ideographic
 * space included, are left off. The administrator's section, sections with neither name nor
 * points, and later sections of a card already seen are never listed. Rows shown are decoded with
 * one U+FFFD per byte that is no GBK, and they go by card number up to a limit, with the rest
 * counted.
 */
#include "store/member_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/store_rows.h"
#include "platform/text.h"

namespace keppora {
namespace {

using testing::Gbk;

MemberSearch SearchOver(const std::string& memberFile) {
    return MemberSearch(testing::FolderMembers(memberFile));
}

// The limit of 200 is above any list these tests build, so every match comes back in the order
// Find gives.
std::vector<std::string> CardsFound(const MemberSearch& search, std::string_view typed) {
    std::vector<std::string> cards;
    const Result<MemberMatches> found = search.Find(typed, 200, kMoreCountedAtMost);
    for (const FoundMember& member : found->shown) {
        cards.push_back(member.card);
    }
    return cards;
}

// A shop's file with the cases that matter: 黃 (FC 53) and 華 (C8 41) end in the bytes of 'S' and
// 'A'; 湃 (C5 C8) is the middle two bytes of 张三 (D5 C5 C8 FD); 0xFF and a lead byte before a
// digit are no GBK; the administrator's section has a name and the password 8888; 8880006 has
// neither name nor points; a second section 8880001 is never read. Lily李 holds "li" twice:
// in its letters and by pinyin.
const std::string kMembers = Gbk("[999999]\r\n密码=8888\r\n姓名=管理员\r\n"
                                 "[8880001]\r\n姓名=张三\r\n手机=13912345678\r\n积分=100\r\n"
                                 "[8880002]\r\n姓名=李四\r\n手机=13800001111\r\n积分=20\r\n"
                                 "[8880003]\r\n姓名=黃華\r\n手机=13700002222\r\n积分=5\r\n"
                                 "[8880004]\r\n姓名=王") +
                             "\xFF" + Gbk("五\r\n手机=1366") + "\x81" +
                             Gbk("5555\r\n积分=7\r\n"
                                 "[8880005]\r\n积分=0\r\n"
                                 "[8880006]\r\n手机=13500003333\r\n"
                                 "[8880010]\r\n姓名=Tom Lee\r\n手机=13600004444\r\n积分=1\r\n"
                                 "[8880011]\r\n姓名=Lily李\r\n积分=2\r\n"
                                 "[8880001]\r\n姓名=赵六\r\n手机=13999999999\r\n");

struct MatchCase {
    const char* name;
    std::string typed;
    std::vector<std::string> cards;
};

// For "0000", the phones of 8880002, 8880003 and 8880010 hold it. So does 8880006's phone, but
// that section has neither name nor points and is left out. For "S", only 张三 and 李四 match, by
// pinyin, though the second bytes of 黃 and 華 are 'S' and 'A'.
TEST(MemberSearchTest, findsByNamePhoneOrCardPart_characterByCharacter) {
    const MemberSearch search = SearchOver(kMembers);
    const std::vector<std::string> nobody;
    const MatchCase cases[] = {
        {"part of a name", "三", {"8880001"}},
        {"a whole name", "李四", {"8880002"}},
        {"a phone's last four digits", "5678", {"8880001"}},
        {"digits in several phones", "0000", {"8880002", "8880003", "8880010"}},
        {"part of a card number", "0003", {"8880003"}},
        {"a whole card number", "8880005", {"8880005"}},
        {"a GBK second byte is no capital letter, 三 and 四 start with s",
         "S",
         {"8880001", "8880002"}},
        {"nor a small one", "a", nobody},
        {"a character across two is none", "湃", nobody},
        {"the characters themselves are found", "華", {"8880003"}},
        {"letters regardless of case", "tom l", {"8880010"}},
        {"blanks around the text left off", " 李四\t", {"8880002"}},
        {"an ideographic space too", "　李四", {"8880002"}},
        {"a name found past a byte that is no GBK", "五", {"8880004"}},
        {"a phone found past a lone lead byte", "5555", {"8880004"}},
        {"the administrator's section is no member", "999999", nobody},
        {"its name is never listed", "管理员", nobody},
        {"nor its password", "8888", nobody},
        {"a section without name or points is no member", "3333", nobody},
        {"a later section of the same card is never read", "赵六", nobody},
        {"pinyin initials", "zs", {"8880001"}},
        {"pinyin in capitals", "ZS", {"8880001"}},
        {"whole syllables and initials", "zhangs", {"8880001"}},
        {"pinyin of characters outside GB2312", "hh", {"8880003"}},
        {"pinyin past a byte that is no GBK", "w", {"8880004"}},
        {"but not across it", "ww", nobody},
        {"found by letters and by pinyin, listed once", "li", {"8880002", "8880011"}},
        {"pinyin mixed with letters", "lilyl", {"8880011"}},
        {"letters with a blank are no pinyin", "z s", nobody},
        {"text GBK cannot hold matches nobody", "张😀", nobody},
        {"everybody for no text, by card",
         "",
         {"8880001", "8880002", "8880003", "8880004", "8880005", "8880010", "8880011"}},
    };
    // SCOPED_TRACE puts the case's name on any failure inside this iteration.
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CardsFound(search, c.typed), c.cards);
    }
}

TEST(MemberSearchTest, rowsShown_areDecoded_withAMarkForEachByteThatIsNoGbk) {
    const MemberSearch search = SearchOver(kMembers);
    const MemberMatches matches = *search.Find("8880004", 200, kMoreCountedAtMost);
    ASSERT_EQ(matches.shown.size(), 1u);
    const FoundMember& member = matches.shown[0];
    EXPECT_EQ(member.card, "8880004");
    // The lone 0xFF in the name and the 0x81 before a digit in the phone each become one U+FFFD,
    // and the characters around them still decode.
    EXPECT_EQ(member.name, "王\uFFFD五");
    EXPECT_EQ(member.phone, "1366\uFFFD5555");
    EXPECT_EQ(member.points, "7");
    EXPECT_EQ(matches.more, 0u);
}

// The cards go by value: 5, then 0998 (998), 999, 8880002 and 8880010. A7 is no number, so it
// comes last, whatever the file order.
TEST(MemberSearchTest, rowsGoByCardNumber_upToTheLimit_andTellHowManyMore) {
    // File order is enrolment order; numbers go by value, cards that are no number come last.
    const MemberSearch search = SearchOver(
        Gbk("[8880010]\r\n积分=1\r\n[A7]\r\n积分=1\r\n[999]\r\n积分=1\r\n[0998]\r\n积分=1\r\n"
            "[8880002]\r\n积分=1\r\n[5]\r\n积分=1\r\n"));
    EXPECT_EQ(CardsFound(search, ""),
              (std::vector<std::string>{"5", "0998", "999", "8880002", "8880010", "A7"}));

    // With a limit of 2, only 5 and 0998 are shown, and the other four of the six matches are
    // given in `more`.
    const MemberMatches firstTwo = *search.Find("", 2, kMoreCountedAtMost);
    ASSERT_EQ(firstTwo.shown.size(), 2u);
    EXPECT_EQ(firstTwo.shown[0].card, "5");
    EXPECT_EQ(firstTwo.shown[1].card, "0998");
    EXPECT_EQ(firstTwo.more, 4u);
    EXPECT_FALSE(firstTwo.moreBeyond);
}

}  // namespace
}  // namespace keppora
