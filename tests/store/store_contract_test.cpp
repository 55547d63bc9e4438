// What every store does, whatever keeps the members: the cases run on each backend.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/change_key.h"
#include "store/data_folder.h"
#include "store/entries.h"
#include "store/store.h"
#include "store/store_contract.h"

namespace keppora::testing {
namespace {

// Every entry in these cases falls on 13 December at 9:05, and the entries differ only by the
// second. A chain's books stamp entries with the server's clock instead, so the expected histories
// are passed through Comparable.
DateTime At(int second) {
    return DateTime{2026, 12, 13, 9, 5, second};
}

// The stamp as TimeStamp writes it, used to build the history lines the cases expect.
std::string Stamp(int second) {
    return TimeStamp(At(second));
}

// The phone is fixed, and each enrolment gets a fresh change key. The default remark is what opens
// the card's history, as in "老顾客+100积分 \r\n".
Enrolment Member(std::string card, std::string name, std::string points,
                 std::string remark = "老顾客") {
    return {std::move(card),   std::move(name),   "13912345678",
            std::move(points), std::move(remark), NewChangeKey()};
}

// seen is the total the counter read, or nullopt when it read none. The key is fresh unless the
// case passes one, which it does so it can take the entry back or send it again.
PointsEntry Sale(const std::string& card, std::optional<std::string> seen,
                 const std::string& points, int second, std::string key = NewChangeKey()) {
    return {EntryKind::Addition, card, std::move(seen), points, {}, At(second), std::move(key)};
}

// A redemption always carries a seen total here. The case that needs a redemption without one
// resets it afterwards.
PointsEntry Redemption(const std::string& card, const std::string& seen, const std::string& points,
                       const std::string& item, int second, std::string key = NewChangeKey()) {
    return {EntryKind::Redemption, card, seen, points, item, At(second), std::move(key)};
}

// Names the entry to take back by its change key, and carries the total seen and a fresh key of
// its own.
TakeBackEntry TakingBack(const std::string& card, const std::string& entryKey,
                         const std::string& seen, int second) {
    return {card, entryKey, seen, At(second), NewChangeKey()};
}

// A store with the administrator password set and 张三 enrolled with 100 points.
void OpenShop(Store& store) {
    // ASSERT_TRUE in a void helper returns only from the helper, so a failure here also shows up
    // as failures later in the test.
    ASSERT_TRUE(store.SetFirstPassword("pw").ok());
    ASSERT_TRUE(store.Enrol(Member("8880123", "张三", "100")).ok());
}

TEST_P(StoreContractTest, password_isSetOnce_andOnlyItSignsIn) {
    // Before any password is set, not even the empty text signs in, and an empty password cannot
    // be set.
    ASSERT_TRUE(store().HasPassword().ok());
    EXPECT_FALSE(*store().HasPassword());
    EXPECT_FALSE(*store().PasswordMatches(""));
    EXPECT_EQ(store().SetFirstPassword("").kind(), Failure::Failed);

    ASSERT_TRUE(store().SetFirstPassword("秘密pw").ok());
    EXPECT_TRUE(*store().HasPassword());
    EXPECT_TRUE(*store().PasswordMatches("秘密pw"));
    // Only the exact text signs in. Letter case, a trailing blank and a part of the password are
    // each rejected.
    for (const char* wrong : {"", "秘密PW", "秘密pw ", "pw"}) {
        EXPECT_FALSE(*store().PasswordMatches(wrong)) << wrong;
    }
    // The explicit length of 10 keeps the NUL and the x: the 8 bytes of the password, then NUL,
    // then x. A comparison that stopped at the NUL would let this in.
    const Result<bool> cut = store().PasswordMatches(std::string("秘密pw\0x", 10));
    ASSERT_TRUE(cut.ok()) << cut.reason();
    EXPECT_FALSE(*cut) << "the password, a NUL and more";
    // A second SetFirstPassword fails, and the first password still signs in.
    EXPECT_FALSE(store().SetFirstPassword("other").ok()) << "a password is never replaced";
    EXPECT_TRUE(*store().PasswordMatches("秘密pw"));
}

TEST_P(StoreContractTest, enrolment_storesTheMember_andStartsItsHistory) {
    OpenShop(store());
    // The enrolled details come back as given. The history starts with the remark, followed by the
    // opening points as +100积分.
    const Result<CardRecord> found = store().LookUp("8880123");
    ASSERT_TRUE(found.ok()) << found.reason();
    EXPECT_EQ(found->member.name, "张三");
    EXPECT_EQ(found->member.phone, "13912345678");
    EXPECT_EQ(found->member.points, "100");
    EXPECT_EQ(found->history, "老顾客+100积分 \r\n");
}

TEST_P(StoreContractTest, newCard_getsThePlaceholder_shownFromItsNextLookUp) {
    OpenShop(store());
    // The first look-up of an unknown card gives a record that is not enrolled, with an empty
    // history. From the next look-up on, the history reads kPlaceholderRemark.
    const Result<CardRecord> first = store().LookUp("8880999");
    ASSERT_TRUE(first.ok()) << first.reason();
    EXPECT_FALSE(first->member.enrolled());
    EXPECT_EQ(first->history, "");
    EXPECT_EQ(store().LookUp("8880999")->history, kPlaceholderRemark);
    // Enrolling it later starts its history afresh.
    ASSERT_TRUE(store().Enrol(Member("8880999", "李四", "", "")).ok());
    EXPECT_EQ(store().LookUp("8880999")->history, "+积分 \r\n");
}

TEST_P(StoreContractTest, refusals_haveTheirKind_andChangeNothing) {
    // Each case tries one bad change on a shop where 8880123 holds 100 points. It then checks that
    // the total and the history are still exactly as enrolled, so a refusal writes nothing.
    OpenShop(store());
    struct Case {
        const char* what;
        std::function<Status(Store&)> change;
        Failure kind;
    };
    // A sale without a seen total is refused when it would take points off (a negative or zero
    // amount) or when its card is unknown. In the out-of-range case, 100 + 2147483600 goes past
    // 2147483647.
    const Case cases[] = {
        {"a taken card", [](Store& s) { return s.Enrol(Member("8880123", "王五", "0")).status(); },
         Failure::Taken},
        {"a card that names a file",
         [](Store& s) { return s.Enrol(Member("88/123", "王五", "0")).status(); },
         Failure::Refused},
        {"a card that names a path",
         [](Store& s) { return s.AddPoints(Sale("../8880123", "", "5", 1)).status(); },
         Failure::Refused},
        {"a card named as a file the store keeps",
         [](Store& s) { return s.AddPoints(Sale("账目明细", "", "5", 1)).status(); },
         Failure::Refused},
        {"a name GBK cannot hold",
         [](Store& s) { return s.Enrol(Member("8880124", "王😀", "0")).status(); },
         Failure::Refused},
        {"a name holding a NUL",
         [](Store& s) {
             // The explicit length of 7 keeps the NUL between the two 3-byte characters.
             return s.Enrol(Member("8880124", std::string("王\0五", 7), "0")).status();
         },
         Failure::Refused},
        {"a name that would start another member in the member file",
         [](Store& s) {
             // The CR LF and the bracketed card would read as a new section of the member file,
             // holding 5000 points.
             return s.Enrol(Member("8880124", "王五\r\n[8880125]\r\n积分=5000", "0")).status();
         },
         Failure::Refused},
        {"opening points that are no whole number",
         [](Store& s) { return s.Enrol(Member("8880124", "王五", "lots")).status(); },
         Failure::Refused},
        {"a sale on a total changed since",
         [](Store& s) { return s.AddPoints(Sale("8880123", "90", "10", 1)).status(); },
         Failure::ChangedSince},
        {"points that are no whole number",
         [](Store& s) { return s.AddPoints(Sale("8880123", "100", "1e6", 1)).status(); },
         Failure::Refused},
        {"a total out of range",
         [](Store& s) { return s.AddPoints(Sale("8880123", "100", "2147483600", 1)).status(); },
         Failure::Refused},
        {"a redemption on a total changed since",
         [](Store& s) {
             // An empty seen total against the stored 100 counts as changed since, not as refused.
             return s.RedeemPoints(Redemption("8880123", "", "0", "口红", 1)).status();
         },
         Failure::ChangedSince},
        {"a redemption beyond the balance",
         [](Store& s) {
             // 101 is one more than the 100 on the card.
             return s.RedeemPoints(Redemption("8880123", "100", "101", "口红", 1)).status();
         },
         Failure::Refused},
        {"a redemption without the total seen",
         [](Store& s) {
             PointsEntry unseen = Redemption("8880123", "100", "1", "口红", 1);
             // Redemption always fills totalSeen, so it is cleared here to make the redemption
             // unseen.
             unseen.totalSeen.reset();
             return s.RedeemPoints(unseen).status();
         },
         Failure::Refused},
        {"an item GBK cannot hold",
         [](Store& s) {
             // The emoji has no GBK code, as in the name case above.
             return s.RedeemPoints(Redemption("8880123", "100", "10", "🍵", 1)).status();
         },
         Failure::Refused},
        {"an addition without the total seen, on a card the store does not know",
         [](Store& s) { return s.AddPoints(Sale("8880999", std::nullopt, "5", 1)).status(); },
         Failure::Refused},
        // Points are taken off only where the balance is checked.
        {"a negative addition without the total seen",
         [](Store& s) { return s.AddPoints(Sale("8880123", std::nullopt, "-100", 1)).status(); },
         Failure::Refused},
        {"an addition of nought without the total seen",
         [](Store& s) { return s.AddPoints(Sale("8880123", std::nullopt, "0", 1)).status(); },
         Failure::Refused},
        {"taking back an entry the store never made",
         [](Store& s) {
             // A fresh key that no entry carries.
             return s.TakeBack(TakingBack("8880123", NewChangeKey(), "100", 2)).status();
         },
         Failure::Refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(store()).kind(), c.kind) << c.what;
        const Result<CardRecord> after = store().LookUp("8880123");
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(after->member.points, "100") << c.what;
        EXPECT_EQ(after->history, "老顾客+100积分 \r\n") << c.what;
    }
    // 8880124 was never enrolled. The unknown 8880999 has no history after the refused addition.
    // The ledger is still empty.
    EXPECT_FALSE(store().LookUp("8880124")->member.enrolled());
    EXPECT_EQ(store().ReadHistory("8880999")->size(), 0u) << "a refused change writes nothing";
    EXPECT_EQ(store().ReadReport({})->ledgerEntries, 0u);
}

TEST_P(StoreContractTest, sale_redemption_andTakingBack_storeTotalAndRecordsTogether) {
    OpenShop(store());
    // Each change returns the new total: 100 + 50 = 150, then 150 - 30 = 120, and taking back the
    // redemption puts the 30 back, making 150.
    const Result<Saved> sale = store().AddPoints(Sale("8880123", "100", "50", 1));
    ASSERT_TRUE(sale.ok()) << sale.reason();
    EXPECT_EQ(sale->total, "150");
    EXPECT_TRUE(sale->records.ok());

    const std::string redemption = NewChangeKey();
    const Result<Saved> redeemed =
        store().RedeemPoints(Redemption("8880123", "150", "30", "口红", 2, redemption));
    ASSERT_TRUE(redeemed.ok()) << redeemed.reason();
    EXPECT_EQ(redeemed->total, "120");

    const Result<Saved> takenBack = store().TakeBack(TakingBack("8880123", redemption, "120", 3));
    ASSERT_TRUE(takenBack.ok()) << takenBack.reason();
    EXPECT_EQ(takenBack->total, "150");

    const Result<CardRecord> card = store().LookUp("8880123");
    ASSERT_TRUE(card.ok());
    EXPECT_EQ(card->member.points, "150");
    // A sale writes "+50积分" followed by the stamp. A redemption writes "-30 物品：口红" and its stamp.
    // Taking back a redemption writes "+30积分" with its stamp and the 撤销兑换 note.
    EXPECT_EQ(Comparable(card->history),
              Comparable("老顾客+100积分 \r\n+50积分  " + Stamp(1) + "\r\n-30 物品：口红" +
                         Stamp(2) + "\r\n+30积分  " + Stamp(3) + "（撤销兑换）\r\n"));
    const Result<ShopReport> report = store().ReadReport(EntryDay());
    ASSERT_TRUE(report.ok()) << report.reason();
    EXPECT_EQ(report->members, 1u);
    EXPECT_EQ(report->outstandingPoints, 150);
    // Only the sale reaches the ledger; the redemption and its taking back do not. So today's
    // points are the sale's 50.
    EXPECT_EQ(report->ledgerEntries, 1u) << "the ledger holds additions only";
    EXPECT_EQ(report->days.back().points, 50);
}

TEST_P(StoreContractTest, takingBack_byItsKey_onlyTheCardsLast_andOnlyOnce) {
    OpenShop(store());
    const std::string first = NewChangeKey();
    const std::string second = NewChangeKey();
    // The first sale is a negative one, taking 30 off with a seen total: 100 - 30 = 70, then 70 +
    // 5 = 75.
    ASSERT_TRUE(store().AddPoints(Sale("8880123", "100", "-30", 1, first)).ok());
    ASSERT_TRUE(store().AddPoints(Sale("8880123", "70", "5", 2, second)).ok());

    // Only the card's last entry can be taken back. An earlier one gives ChangedSince, and the
    // last entry named through another card is Refused.
    EXPECT_EQ(store().TakeBack(TakingBack("8880123", first, "75", 3)).kind(), Failure::ChangedSince)
        << "not the card's last";
    EXPECT_EQ(store().TakeBack(TakingBack("8880999", second, "75", 3)).kind(), Failure::Refused)
        << "another card's entry";
    // Taking back the +5 gives 75 - 5 = 70 and writes a "-5 物品：撤销加分" line. Sending the same key
    // again is Refused.
    const Result<Saved> takenBack = store().TakeBack(TakingBack("8880123", second, "75", 3));
    ASSERT_TRUE(takenBack.ok()) << takenBack.reason();
    EXPECT_EQ(takenBack->total, "70");
    EXPECT_EQ(store().TakeBack(TakingBack("8880123", second, "70", 4)).kind(), Failure::Refused)
        << "taken back already";

    EXPECT_EQ(Comparable(store().LookUp("8880123")->history),
              Comparable("老顾客+100积分 \r\n+-30积分  " + Stamp(1) + "\r\n+5积分  " + Stamp(2) +
                         "\r\n-5 物品：撤销加分" + Stamp(3) + "\r\n"));
    const Result<ShopReport> report = store().ReadReport(EntryDay());
    ASSERT_TRUE(report.ok()) << report.reason();
    // The ledger holds the -30, the +5 and the -5 that took it back, so today's points are -30 + 5
    // - 5 = -30.
    EXPECT_EQ(report->ledgerEntries, 3u);
    EXPECT_EQ(report->days.back().points, -30);
}

// The opposite of the lowest whole number is no whole number: a sale of it cannot be taken back.
TEST_P(StoreContractTest, takingBackASaleOfTheLowestWholeNumber_isOutOfRange) {
    OpenShop(store());
    const std::string lowest = NewChangeKey();
    // 100 - 2147483648 = -2147483548, which is in range. Taking it back would add 2147483648, one
    // past the largest 32-bit value, so it is refused with a reason that says 超出范围, and the total
    // stays.
    ASSERT_TRUE(store().AddPoints(Sale("8880123", "100", "-2147483648", 1, lowest)).ok());
    const Result<Saved> takenBack =
        store().TakeBack(TakingBack("8880123", lowest, "-2147483548", 2));
    EXPECT_EQ(takenBack.kind(), Failure::Refused);
    EXPECT_NE(takenBack.reason().find("超出范围"), std::string::npos) << takenBack.reason();
    EXPECT_EQ(store().LookUp("8880123")->member.points, "-2147483548");
}

TEST_P(StoreContractTest, aChangeSentAgainWithItsKey_isStoredOnce) {
    OpenShop(store());
    // " 050" is written into the history as typed but added as 50. Sending the same entry again,
    // with its key, returns the same 150 and adds nothing.
    const PointsEntry sale = Sale("8880123", "100", " 050", 1);
    ASSERT_TRUE(store().AddPoints(sale).ok());
    const Result<Saved> again = store().AddPoints(sale);
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(again->total, "150");
    // An addition sent without the total seen applies to the total stored, whatever it is.
    const Result<Saved> later = store().AddPoints(Sale("8880123", std::nullopt, "1", 2));
    ASSERT_TRUE(later.ok()) << later.reason();
    EXPECT_EQ(later->total, "151");
    EXPECT_EQ(Comparable(store().LookUp("8880123")->history),
              Comparable("老顾客+100积分 \r\n+ 050积分  " + Stamp(1) + "\r\n+1积分  " + Stamp(2) +
                         "\r\n"));
}

// The card rules hold in the store, whatever the counter checked: every name the program keeps in
// a data folder, as a card itself or as a card's history file, and every card that could name a
// path is refused, and a card number that looks odd but names nothing of ours is kept.
TEST_P(StoreContractTest, cardNumbers_thatCouldNameAPathOrAKeptFile_areRefused) {
    ASSERT_TRUE(store().SetFirstPassword("pw").ok());
    // The refused cards include parent paths, either slash, blanks or dots at either end, an
    // ideographic space at either end, the Windows device names CON and com1.x, brackets like a
    // member-file section, a colon, 65 characters and a tab.
    std::vector<std::string> refused = {"..",  "../1",   "a/b", "a\\b", " 1",
                                        "1 ",  ".1",     "1.",  "1　",  "　1",
                                        "CON", "com1.x", "[1]", "1:2",  std::string(65, '1'),
                                        "a\tb"};
    // Each kept name is refused. So is a history file's name without kHistoryFileSuffix, since
    // that card's history file would be the kept file itself.
    for (const std::string_view kept : kKeptNames) {
        refused.emplace_back(kept);
        if (kept.ends_with(kHistoryFileSuffix)) {
            refused.emplace_back(kept.substr(0, kept.size() - kHistoryFileSuffix.size()));
        }
    }
    for (const std::string& card : refused) {
        EXPECT_EQ(store().Enrol(Member(card, "王五", "1")).kind(), Failure::Refused) << card;
        // An addition on any of these cards is refused as well, before its seen total is even
        // compared.
        EXPECT_EQ(store().AddPoints(Sale(card, "", "1", 1)).kind(), Failure::Refused) << card;
    }
    // These are accepted: a dash, Chinese characters, a dot inside, and exactly 64 characters, one
    // fewer than the 65 refused above.
    for (const std::string& card :
         std::vector<std::string>{"A-01", "会员8号", "1.2", std::string(64, '9')}) {
        EXPECT_TRUE(store().Enrol(Member(card, "王五", "1")).ok()) << card;
    }
}

TEST_P(StoreContractTest, textShapedLikeCode_isStoredAsText) {
    ASSERT_TRUE(store().SetFirstPassword("pw").ok());
    const std::string name = "'); DROP TABLE members; --";
    const std::string remark = "a\\b \"c\" %s $1 ; 第二句";
    // The phone "0'1" is accepted as it is, and it comes back byte for byte along with the
    // SQL-like name and the quotes, backslash, % and $ of the remark.
    ASSERT_TRUE(store().Enrol({"8880321", name, "0'1", "7", remark, NewChangeKey()}).ok());
    const Result<CardRecord> found = store().LookUp("8880321");
    ASSERT_TRUE(found.ok()) << found.reason();
    EXPECT_EQ(found->member.name, name);
    EXPECT_EQ(found->member.phone, "0'1");
    EXPECT_EQ(found->history, remark + "+7积分 \r\n");
}

// A data folder keeps a remark of several lines, as the shop's files always have; a chain's
// books keep each text a counter types on one line, within its box's length, so that no text
// writes a line of a card's history that the program never wrote.
TEST_P(StoreContractTest, aRemarkOfSeveralLines_isKeptByAFolder_andRefusedByAChainsBooks) {
    ASSERT_TRUE(store().SetFirstPassword("pw").ok());
    const std::string remark = "老顾客\r\n2026年12月13日增加积分：+5000";
    const Result<Saved> enrolled =
        store().Enrol({"8880321", "张三", "", "7", remark, NewChangeKey()});
    // A folder keeps the remark with its CR LF, and the opening points follow it in the history.
    if (!GetParam().chainBooks) {
        ASSERT_TRUE(enrolled.ok()) << enrolled.reason();
        EXPECT_EQ(store().LookUp("8880321")->history, remark + "+7积分 \r\n");
        return;
    }
    // A chain's books refuse the remark, and the reason names 备注. A redemption item with CR LF is
    // refused, and its reason names 兑换物品. A 33-character name is too long for its box. 8880123's
    // 100 points stay untouched.
    EXPECT_EQ(enrolled.kind(), Failure::Refused);
    EXPECT_NE(enrolled.reason().find("备注"), std::string::npos) << enrolled.reason();
    ASSERT_TRUE(store().Enrol(Member("8880123", "张三", "100")).ok());
    const Result<Saved> forged =
        store().RedeemPoints(Redemption("8880123", "100", "1", "毛巾\r\n+5000积分", 1));
    EXPECT_EQ(forged.kind(), Failure::Refused);
    EXPECT_NE(forged.reason().find("兑换物品"), std::string::npos) << forged.reason();
    EXPECT_EQ(store().Enrol(Member("8880322", std::string(33, 'a'), "1")).kind(), Failure::Refused)
        << "a name longer than its box";
    EXPECT_EQ(store().LookUp("8880123")->member.points, "100");
}

// One table of texts typed into 查找会员, and the members each finds, by card.
TEST_P(StoreContractTest, findingMembers_byNamePhoneCardOrPinyin) {
    // 黃 and 華 end in the bytes of 'S' and 'A'; 湃 is the middle two bytes of 张三丰; 单 reads
    // chan, dan and shan, 曾 ceng and zeng; 王 五 has a blank between its characters; 999 has
    // points and neither name nor phone; 8880006 was only looked up.
    ASSERT_TRUE(store().SetFirstPassword("pw").ok());
    const Enrolment members[] = {
        {"8880003", "黃華", "13700002222", "5", "", NewChangeKey()},
        {"8880001", "张三丰", "13912345678", "100", "", NewChangeKey()},
        {"A7", "Amy王", "", "1", "", NewChangeKey()},
        {"8880011", "Lily李", "", "2", "", NewChangeKey()},
        {"8880002", "李四", "13800001111", "20", "", NewChangeKey()},
        {"999", "", "", "7", "", NewChangeKey()},
        {"8880010", "Tom Lee", "13600004444", "1", "", NewChangeKey()},
        {"0998", "王 五", "", "3", "", NewChangeKey()},
        {"5", "曾单", "13500003333", "", "", NewChangeKey()},
    };
    for (const Enrolment& member : members) {
        ASSERT_TRUE(store().Enrol(member).ok()) << member.card;
    }
    // 8880006 is only looked up, and the search must not list it.
    ASSERT_TRUE(store().LookUp("8880006").ok());
    Result<std::unique_ptr<MemberFinder>> finder = store().OpenMemberSearch();
    ASSERT_TRUE(finder.ok()) << finder.reason();
    // The limit of 20 is above the nine members, so each case sees every match, in the order
    // shown.
    const auto cards = [&](std::string_view typed) {
        std::vector<std::string> found;
        const Result<MemberMatches> matches = (*finder)->Find(typed, 20, kMoreCountedAtMost);
        EXPECT_TRUE(matches.ok()) << matches.reason();
        for (const FoundMember& member : matches->shown) {
            found.push_back(member.card);
        }
        return found;
    };
    using Cards = std::vector<std::string>;
    const Cards nobody;
    const struct {
        const char* name;
        std::string_view typed;
        Cards cards;
    } cases[] = {
        {"everybody for no text, numbers by value, then the other cards",
         "",
         {"5", "0998", "999", "8880001", "8880002", "8880003", "8880010", "8880011", "A7"}},
        {"part of a name", "三", {"8880001"}},
        {"a whole name", "李四", {"8880002"}},
        {"a phone's last four digits", "5678", {"8880001"}},
        {"digits in several phones", "0000", {"5", "8880002", "8880003", "8880010"}},
        {"part of a card", "998", {"0998"}},
        {"a card with points alone", "999", {"999"}},
        {"a card only looked up is no member", "8880006", nobody},
        {"a GBK second byte is no letter; 三, 四 and 单 read s", "S", {"5", "8880001", "8880002"}},
        {"nor an a; Amy and A7 are", "a", {"A7"}},
        {"a character across two is none", "湃", nobody},
        {"the characters themselves are found", "華", {"8880003"}},
        {"letters regardless of case, a blank inside", "tom l", {"8880010"}},
        {"blanks around the text left off", " 李四\t", {"8880002"}},
        {"an ideographic space too", "　李四", {"8880002"}},
        {"pinyin initials, and a second reading", "zs", {"5", "8880001"}},
        {"pinyin in capitals", "ZS", {"5", "8880001"}},
        {"whole syllables and initials", "zhangs", {"8880001"}},
        {"from the middle of a name", "sanfeng", {"8880001"}},
        {"initials, syllables and starts mixed", "zhsanf", {"8880001"}},
        {"one character's reading alone", "chan", {"5"}},
        {"its other readings", "cd", {"5"}},
        {"pinyin of characters outside GB2312", "hh", {"8880003"}},
        {"found by letters and by pinyin, listed once", "li", {"8880002", "8880011"}},
        {"pinyin mixed with letters", "lilyl", {"8880011"}},
        {"a letter of the name, then a reading", "amyyu", {"A7"}},
        {"one initial", "w", {"0998", "A7"}},
        {"a blank in the name ends the letters", "ww", nobody},
        {"letters with a blank are no pinyin", "z s", nobody},
        {"letters past the name's end", "zhangsanfengz", nobody},
        {"text GBK cannot hold matches nobody", "张😀", nobody},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cards(c.typed), c.cards) << c.name;
    }
}

// The rows shown stop at the limit; the others are counted up to a bound, and said to go on
// beyond it.
TEST_P(StoreContractTest, findingMembers_showsUpToTheLimit_andCountsTheRestUpToABound) {
    ASSERT_TRUE(store().SetFirstPassword("pw").ok());
    // The cards are enrolled out of order, so the shown rows prove they are sorted by card.
    for (const char* card : {"8880004", "8880001", "8880003", "8880002", "8880005"}) {
        ASSERT_TRUE(store().Enrol(Member(card, "会员", "1")).ok()) << card;
    }
    Result<std::unique_ptr<MemberFinder>> finder = store().OpenMemberSearch();
    ASSERT_TRUE(finder.ok()) << finder.reason();
    const struct {
        std::size_t limit;
        std::size_t counted;
        std::vector<std::string> shown;
        std::size_t more;
        bool beyond;
    } cases[] = {
        {2, 3, {"8880001", "8880002"}, 3, false},
        {2, 2, {"8880001", "8880002"}, 2, true},
        {0, 1, {}, 1, true},
        {9, 9, {"8880001", "8880002", "8880003", "8880004", "8880005"}, 0, false},
    };
    for (const auto& c : cases) {
        const Result<MemberMatches> found = (*finder)->Find("888", c.limit, c.counted);
        ASSERT_TRUE(found.ok()) << found.reason();
        std::vector<std::string> shown;
        for (const FoundMember& member : found->shown) {
            shown.push_back(member.card);
            // Each shown row carries the member's name, phone and points, not only the card.
            EXPECT_EQ(member.name, "会员");
            EXPECT_EQ(member.phone, "13912345678");
            EXPECT_EQ(member.points, "1");
        }
        EXPECT_EQ(shown, c.shown) << c.limit << " " << c.counted;
        EXPECT_EQ(found->more, c.more) << c.limit << " " << c.counted;
        EXPECT_EQ(found->moreBeyond, c.beyond) << c.limit << " " << c.counted;
    }
}

}  // namespace
}  // namespace keppora::testing
