// What every store does, whatever keeps the members: the cases run on each backend.

#include <functional>
#include <string>
#include <vector>

#include "platform/change_key.h"
#include "store/entries.h"
#include "store/store.h"
#include "store/store_contract.h"

namespace keppora::testing {
namespace {

DateTime At(int second) {
    return DateTime{2026, 12, 13, 9, 5, second};
}

std::string Stamp(int second) {
    return TimeStamp(At(second));
}

Enrolment Member(std::string card, std::string name, std::string points,
                 std::string remark = "老顾客") {
    return {std::move(card),   std::move(name),   "13912345678",
            std::move(points), std::move(remark), NewChangeKey()};
}

PointsEntry Sale(const std::string& card, const std::string& seen, const std::string& total,
                 const std::string& points, int second) {
    return {EntryKind::Addition, card, seen, total, points, {}, At(second), NewChangeKey()};
}

PointsEntry Redemption(const std::string& card, const std::string& seen, const std::string& total,
                       const std::string& points, const std::string& item, int second) {
    return {EntryKind::Redemption, card, seen, total, points, item, At(second), NewChangeKey()};
}

// A store with the administrator password set and 张三 enrolled with 100 points.
void OpenShop(Store& store) {
    ASSERT_TRUE(store.SetFirstPassword("pw").ok());
    ASSERT_TRUE(store.Enrol(Member("8880123", "张三", "100")).ok());
}

TEST_P(StoreContractTest, password_isSetOnce_andOnlyItSignsIn) {
    ASSERT_TRUE(store().HasPassword().ok());
    EXPECT_FALSE(*store().HasPassword());
    EXPECT_FALSE(*store().PasswordMatches(""));
    EXPECT_EQ(store().SetFirstPassword("").kind(), Failure::Failed);

    ASSERT_TRUE(store().SetFirstPassword("秘密pw").ok());
    EXPECT_TRUE(*store().HasPassword());
    EXPECT_TRUE(*store().PasswordMatches("秘密pw"));
    for (const char* wrong : {"", "秘密PW", "秘密pw ", "pw"}) {
        EXPECT_FALSE(*store().PasswordMatches(wrong)) << wrong;
    }
    EXPECT_FALSE(store().SetFirstPassword("other").ok()) << "a password is never replaced";
    EXPECT_TRUE(*store().PasswordMatches("秘密pw"));
}

TEST_P(StoreContractTest, enrolment_storesTheMember_andStartsItsHistory) {
    OpenShop(store());
    const Result<CardRecord> found = store().LookUp("8880123");
    ASSERT_TRUE(found.ok()) << found.reason();
    EXPECT_EQ(found->member.name, "张三");
    EXPECT_EQ(found->member.phone, "13912345678");
    EXPECT_EQ(found->member.points, "100");
    EXPECT_EQ(found->history, "老顾客+100积分 \r\n");
}

TEST_P(StoreContractTest, newCard_getsThePlaceholder_shownFromItsNextLookUp) {
    OpenShop(store());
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
    OpenShop(store());
    struct Case {
        const char* what;
        std::function<Status(Store&)> change;
        Failure kind;
    };
    const Case cases[] = {
        {"a taken card", [](Store& s) { return s.Enrol(Member("8880123", "王五", "0")).status(); },
         Failure::Taken},
        {"a card that names a file",
         [](Store& s) { return s.Enrol(Member("88/123", "王五", "0")).status(); },
         Failure::Refused},
        {"a name GBK cannot hold",
         [](Store& s) { return s.Enrol(Member("8880124", "王😀", "0")).status(); },
         Failure::Refused},
        {"a sale on a total changed since",
         [](Store& s) { return s.AddPoints(Sale("8880123", "90", "100", "10", 1)).status(); },
         Failure::ChangedSince},
        {"a redemption on a total changed since",
         [](Store& s) {
             return s.RedeemPoints(Redemption("8880123", "", "0", "0", "口红", 1)).status();
         },
         Failure::ChangedSince},
        {"an item GBK cannot hold",
         [](Store& s) {
             return s.RedeemPoints(Redemption("8880123", "100", "90", "10", "🍵", 1)).status();
         },
         Failure::Refused},
        {"taking back an entry whose total changed since",
         [](Store& s) {
             return s
                 .TakeBack({EntryKind::Addition, "8880123", 10, "90", "110", At(2), NewChangeKey()})
                 .status();
         },
         Failure::ChangedSince},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(store()).kind(), c.kind) << c.what;
        const Result<CardRecord> after = store().LookUp("8880123");
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(after->member.points, "100") << c.what;
        EXPECT_EQ(after->history, "老顾客+100积分 \r\n") << c.what;
    }
    EXPECT_FALSE(store().LookUp("8880124")->member.enrolled());
    EXPECT_EQ(store().ReadReport({})->ledgerEntries, 0u);
}

TEST_P(StoreContractTest, sale_redemption_andTakingBack_storeTotalAndRecordsTogether) {
    OpenShop(store());
    const Result<Saved> sale = store().AddPoints(Sale("8880123", "100", "150", "50", 1));
    ASSERT_TRUE(sale.ok()) << sale.reason();
    EXPECT_EQ(sale->total, "150");
    EXPECT_TRUE(sale->records.ok());

    const Result<Saved> redeemed =
        store().RedeemPoints(Redemption("8880123", "150", "120", "30", "口红", 2));
    ASSERT_TRUE(redeemed.ok()) << redeemed.reason();
    EXPECT_EQ(redeemed->total, "120");

    const Result<Saved> takenBack = store().TakeBack(
        {EntryKind::Redemption, "8880123", 30, "150", "120", At(3), NewChangeKey()});
    ASSERT_TRUE(takenBack.ok()) << takenBack.reason();
    EXPECT_EQ(takenBack->total, "150");

    const Result<CardRecord> card = store().LookUp("8880123");
    ASSERT_TRUE(card.ok());
    EXPECT_EQ(card->member.points, "150");
    EXPECT_EQ(card->history, "老顾客+100积分 \r\n+50积分  " + Stamp(1) + "\r\n-30 物品：口红" +
                                 Stamp(2) + "\r\n+30积分  " + Stamp(3) + "（撤销兑换）\r\n");
    const Result<ShopReport> report = store().ReadReport(std::chrono::year_month_day(
        std::chrono::year(2026), std::chrono::month(12), std::chrono::day(13)));
    ASSERT_TRUE(report.ok()) << report.reason();
    EXPECT_EQ(report->members, 1u);
    EXPECT_EQ(report->outstandingPoints, 150);
    EXPECT_EQ(report->ledgerEntries, 1u) << "the ledger holds additions only";
    EXPECT_EQ(report->days.back().points, 50);
}

TEST_P(StoreContractTest, textShapedLikeCode_isStoredAsText) {
    ASSERT_TRUE(store().SetFirstPassword("pw").ok());
    const std::string name = "'); DROP TABLE members; --";
    const std::string remark = "a\\b \"c\" %s $1 ;\r\n第二行";
    ASSERT_TRUE(store().Enrol({"8880321", name, "0'1", "7", remark, NewChangeKey()}).ok());
    const Result<CardRecord> found = store().LookUp("8880321");
    ASSERT_TRUE(found.ok()) << found.reason();
    EXPECT_EQ(found->member.name, name);
    EXPECT_EQ(found->member.phone, "0'1");
    EXPECT_EQ(found->history, remark + "+7积分 \r\n");
}

TEST_P(StoreContractTest, findingMembers_byNamePhoneOrCard) {
    OpenShop(store());
    ASSERT_TRUE(store().Enrol(Member("8880200", "李四", "20")).ok());
    Result<std::unique_ptr<MemberFinder>> finder = store().OpenMemberSearch();
    ASSERT_TRUE(finder.ok()) << finder.reason();
    const auto cards = [&](const char* typed) {
        std::vector<std::string> found;
        for (const FoundMember& member : (*finder)->Find(typed, 10).shown) {
            found.push_back(member.card);
        }
        return found;
    };
    EXPECT_EQ(cards("张"), std::vector<std::string>{"8880123"});
    EXPECT_EQ(cards("5678"), (std::vector<std::string>{"8880123", "8880200"}));
    EXPECT_EQ(cards("0200"), std::vector<std::string>{"8880200"});
    EXPECT_EQ(cards("ls"), std::vector<std::string>{"8880200"}) << "by pinyin initials";
    EXPECT_EQ(cards("王"), std::vector<std::string>{});
}

}  // namespace
}  // namespace keppora::testing
