#include <gtest/gtest.h>

#include "common/temp_run_directory.h"
#include "store/card_number.h"
#include "store/history_file.h"
#include "store/member_file.h"

namespace keppora {
namespace {

TEST(CardNumber, safeNumbers_areAccepted) {
    for (const char* card :
         {"8880123", "999999", "8880", "A12", "会员7", "COM10", "CONSOLE", "1.5"}) {
        EXPECT_TRUE(CheckCardNumber(card).ok()) << card;
    }
}

TEST(CardNumber, numbersThatCannotNameAFileOrSection_areRefusedWithAReason) {
    for (const char* card :
         {"",   "88/80", "..\\88", "C:",   "8*",    "8?",    "8\"",    "8<",    "8>",
          "8|", "[8",    "8]",     "8\t1", "8\x7F", " 8880", "8880 ",  ".8880", "8880.",
          "😀",  "CON",   "con",    "Nul",  "lpt9",  "COM1",  "aux.txt"}) {
        const Status status = CheckCardNumber(card);
        EXPECT_FALSE(status.ok()) << card;
        EXPECT_FALSE(status.reason().empty()) << card;
    }
}

TEST(CardNumber, refusedCard_writesNothingAnywhere) {
    testing::TempRunDirectory dir;
    const StorePaths paths = MakeStorePaths(dir.path());
    for (const char* card : {"", "../x", "CON", "a]b"}) {
        EXPECT_FALSE(WriteMemberItem(paths, card, kPointsKey, "1").ok()) << card;
        EXPECT_FALSE(CreateHistory(paths, card, "x").ok()) << card;
        EXPECT_FALSE(AppendHistoryEntry(paths, card, "x").status.ok()) << card;
        EXPECT_FALSE(ReadMemberItem(paths, card, kPointsKey).status.ok()) << card;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace keppora
