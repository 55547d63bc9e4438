// The counter while its store cannot reach the server: a look-up shows the card as this counter
// last saw it, marked; an addition is kept and told as kept, not as added; a redemption cannot
// start from a total last seen.

#include <gtest/gtest.h>

#include "counter/add_points.h"
#include "counter/fake_screen.h"
#include "counter/look_up_card.h"
#include "counter/out_of_reach_store.h"
#include "counter/redeem_points.h"
#include "counter/undo_last_entry.h"

namespace keppora {
namespace {

using testing::Message;
using testing::Told;

constexpr char kKeptTitle[] = "成功";

class OutOfReachTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CardRecord zhang;
        zhang.member = {"张三", "139", "100"};
        zhang.lastSeen = testing::At(0);
        store.seen["8880123"] = zhang;
        counter.clock = [] { return testing::At(1); };
    }
    void LookUp(const char* card) {
        screen.SetText(role::kCardEntryBox, card);
        LookUpCard(screen, counter);
    }
    void Add(const char* points) {
        screen.SetText(role::kPointsToAddBox, points);
        AddPoints(screen, counter);
    }

    testing::OutOfReachStore store;
    Counter counter{store};
    testing::FakeScreen screen;
};

TEST_F(OutOfReachTest, cardSeenHere_isShownMarked_andAnAdditionIsKeptWithoutATotalSeen) {
    LookUp("8880123");
    EXPECT_EQ(screen.Text(role::kCardBox), "8880123");
    EXPECT_EQ(screen.Text(role::kNameBox), "张三");
    EXPECT_EQ(screen.Text(role::kPhoneBox), "139");
    EXPECT_EQ(screen.Text(role::kPointsBanner), "100?");
    EXPECT_EQ(screen.Text(role::kCurrentPointsBox), "100?");
    EXPECT_EQ(screen.Text(role::kHistoryBox),
              "连不上数据库。这是本机在 2026年12月13日9时5分0秒 看到的这张卡，积分可能已经变了。"
              "现在加的积分先记在本机，连上数据库后自动加上。");
    EXPECT_TRUE(screen.messages.empty());

    Add("50");

    EXPECT_EQ(screen.messages,
              std::vector<Message>{Told("已记下 +50 积分，连上数据库后自动加上。", kKeptTitle)});
    ASSERT_EQ(store.added.size(), 1u);
    EXPECT_EQ(store.added[0].card, "8880123");
    EXPECT_EQ(store.added[0].points, "50");
    EXPECT_EQ(store.added[0].totalSeen, std::nullopt);
    EXPECT_EQ(store.added[0].time.second, 1);
    EXPECT_FALSE(store.added[0].key.empty());
    EXPECT_EQ(screen.Text(role::kPointsBanner), "100?") << "the total now is not known";
    // Ready for the next card, as after a sale.
    EXPECT_EQ(screen.Text(role::kPointsToAddBox), "");
    EXPECT_EQ(screen.Text(role::kCardEntryBox), "8880");
    EXPECT_EQ(screen.focus, role::kCardEntryBox);
}

TEST_F(OutOfReachTest, cardNeverSeenHere_showsItsNumberAlone_andTakesAdditions) {
    LookUp("8880123");
    LookUp("8880999");
    for (std::string_view box :
         {role::kNameBox, role::kPhoneBox, role::kPointsBanner, role::kCurrentPointsBox}) {
        EXPECT_EQ(screen.Text(box), "") << box;
    }
    EXPECT_EQ(screen.Text(role::kCardBox), "8880999");
    EXPECT_EQ(screen.Text(role::kHistoryBox),
              "连不上数据库，本机也没有这张卡的记录，不知道它的姓名和积分。"
              "现在加的积分先记在本机，连上数据库后自动加上。");

    Add("20");
    EXPECT_EQ(screen.messages,
              std::vector<Message>{Told("已记下 +20 积分，连上数据库后自动加上。", kKeptTitle)});
    ASSERT_EQ(store.added.size(), 1u);
    EXPECT_EQ(store.added[0].card, "8880999");
}

TEST_F(OutOfReachTest, keptAddition_isToldWithThePointsAsTyped) {
    struct Case {
        const char* typed;
        const char* told;
    };
    for (const Case& c :
         {Case{" 50 ", "+50"}, Case{"050", "+050"}, Case{"+5", "+5"}, Case{"-30", "-30"}}) {
        screen.messages.clear();
        LookUp("8880123");
        Add(c.typed);
        EXPECT_EQ(screen.messages, std::vector<Message>{Told(std::string("已记下 ") + c.told +
                                                                 " 积分，连上数据库后自动加上。",
                                                             kKeptTitle)})
            << c.typed;
        EXPECT_EQ(store.added.back().points, c.typed);
    }
}

// The link dropped after an ordinary look-up: the store keeps the addition (or was sent it and
// lost the answer). The total seen goes with it; nothing may be taken back, since the last
// entry of this run is now the kept one.
TEST_F(OutOfReachTest, additionKeptAfterAnOrdinaryLookUp_leavesTheTotalAndNothingToTakeBack) {
    screen.ShowCard(counter, "8880123", "100");
    counter.lastEntry = LastEntry{EntryKind::Addition, "8880123", "张三", 10, "key-1", "100"};
    Add("50");
    ASSERT_EQ(store.added.size(), 1u);
    EXPECT_EQ(store.added[0].totalSeen, "100");
    EXPECT_EQ(screen.Text(role::kPointsBanner), "100");
    EXPECT_EQ(counter.shown->total, "100");

    screen.messages.clear();
    UndoLastEntry(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{Told("没有可以撤销的操作。", "撤销")});
}

TEST_F(OutOfReachTest, redemption_fromATotalLastSeen_isRefused_untilTheCardIsLookedUpAgain) {
    LookUp("8880123");
    screen.SetText(role::kRequiredPointsBox, "10");
    screen.SetText(role::kItemBox, "杯子");
    RedeemPoints(screen, counter);
    EXPECT_EQ(screen.messages, std::vector<Message>{testing::Refusal(
                                   "连不上数据库，不知道这张卡现在的积分，不能兑换。"
                                   "请连上数据库后重新查询这张卡。")});
    EXPECT_EQ(store.redemptions, 0);

    // The server is back: the look-up gives the total as stored, which a redemption may use.
    store.seen["8880123"].lastSeen.reset();
    LookUp("8880123");
    EXPECT_EQ(screen.Text(role::kCurrentPointsBox), "100");
    RedeemPoints(screen, counter);
    EXPECT_EQ(store.redemptions, 1);
}

}  // namespace
}  // namespace keppora
