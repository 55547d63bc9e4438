// The cards as this counter last saw them: found again after a restart as last noted, the file
// kept small, a line a crash cut short passed over.

#include "store/offline/seen_cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/temp_folder.h"
#include "store/book_entry.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Fixed name and phone, with only the points and the minute changing. Callers keep the minute
// within 0 to 59, which is why the bulk test passes n % 60.
SeenCard Seen(std::string points, int minute) {
    return {{"张三", "13800000000", std::move(points)}, DateTime{2026, 12, 13, 9, minute, 0}};
}

// Aborts rather than returning, because a helper that returns a value cannot use ASSERT.
// ADD_FAILURE records the reason before the abort.
SeenCards Opened(const TempFolder& folder) {
    Result<SeenCards> seen = SeenCards::Open(folder.path());
    if (!seen.ok()) {
        ADD_FAILURE() << seen.reason();
        std::abort();
    }
    return std::move(seen).value();
}

// ASSERT_TRUE only leaves this helper, so the calling test carries on. Times are compared as
// DatabaseTime renders them.
void ExpectSeen(SeenCards& seen, const std::string& card, const SeenCard& expected) {
    const std::optional<SeenCard> found = seen.Find(card);
    ASSERT_TRUE(found) << card;
    EXPECT_EQ(found->member.name, expected.member.name);
    EXPECT_EQ(found->member.phone, expected.member.phone);
    EXPECT_EQ(found->member.points, expected.member.points);
    EXPECT_EQ(DatabaseTime(found->seen), DatabaseTime(expected.seen));
}

TEST(SeenCardsTest, aCardNoted_isFoundAfterARestart_asLastNoted_byItsOwnerAlone) {
    TempFolder folder;
    {
        SeenCards seen = Opened(folder);
        ASSERT_TRUE(seen.Note("8001", Seen("10", 1)).ok());
        ASSERT_TRUE(seen.Note("8002", Seen("\t\\ 20\n", 2)).ok());  // any text comes back
        // Noting 8001 again replaces its points of 10, so after the restart it must read 60 at
        // minute 3.
        ASSERT_TRUE(seen.Note("8001", Seen("60", 3)).ok());
    }
    // The first SeenCards has gone out of scope, so this opens the folder as a restarted program
    // would.
    SeenCards seen = Opened(folder);
    ExpectSeen(seen, "8001", Seen("60", 3));
    ExpectSeen(seen, "8002", Seen("\t\\ 20\n", 2));
    EXPECT_FALSE(seen.Find("8003"));
    EXPECT_EQ(ModeOf(folder.File(kSeenCardsFileName)), 0600u);
}

TEST(SeenCardsTest, aFileGrownWithNotesOfTheSameCards_isRewrittenWithOneLinePerCard) {
    TempFolder folder;
    SeenCards seen = Opened(folder);
    // Notes go round 8000, 8001 and 8002. The last note for 8002 is n = 1499, since 1499 % 3 = 2,
    // which gives points "1499" and minute 59.
    for (int n = 0; n < 1500; ++n) {
        ASSERT_TRUE(seen.Note("800" + std::to_string(n % 3), Seen(std::to_string(n), n % 60)).ok());
    }
    const std::string bytes = ReadBytes(folder.File(kSeenCardsFileName));
    // Without rewrites the file would hold 1500 lines, so fewer than 1010 shows it was rewritten
    // along the way.
    EXPECT_LT(std::count(bytes.begin(), bytes.end(), '\n'), 1010);
    EXPECT_EQ(ModeOf(folder.File(kSeenCardsFileName)), 0600u);
    SeenCards again = Opened(folder);
    EXPECT_EQ(again.count(), 3u);
    ExpectSeen(again, "8002", Seen("1499", 1499 % 60));
}

TEST(SeenCardsTest, aLineACrashCutShort_isPassedOver_andTheNextNoteStandsOnItsOwn) {
    TempFolder folder;
    {
        SeenCards seen = Opened(folder);
        ASSERT_TRUE(seen.Note("8001", Seen("10", 1)).ok());
    }
    const std::string path = folder.File(kSeenCardsFileName);
    // Appends a line with no newline that ends partway through a name, as a write cut off mid-line
    // would leave.
    WriteBytes(path, ReadBytes(path) + "seen\t8002\t王");
    {
        SeenCards seen = Opened(folder);
        // This note must start on its own line: after reopening, 8003 is found and the torn 8002
        // is not.
        ASSERT_TRUE(seen.Note("8003", Seen("30", 3)).ok());
    }
    SeenCards seen = Opened(folder);
    ExpectSeen(seen, "8001", Seen("10", 1));
    ExpectSeen(seen, "8003", Seen("30", 3));
    EXPECT_FALSE(seen.Find("8002"));
}

}  // namespace
}  // namespace keppora
