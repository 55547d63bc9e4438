/*
 * Checks CheckCardNumber, which decides which card numbers may name a file or an INI section. Also
 * checks that every store path refuses a bad card before touching the disk.
 */
#include <gtest/gtest.h>

#include "common/temp_run_directory.h"
#include "store/card_number.h"
#include "store/folder/folder_store.h"
#include "store/folder/history_file.h"
#include "store/folder/member_file.h"

namespace keppora {
namespace {

// A text of so many 卡, two bytes each in GBK.
std::string Chinese(int characters) {
    std::string text;
    for (int i = 0; i < characters; ++i) {
        text += "卡";
    }
    return text;
}

TEST(CardNumberTest, safeNumbers_areAccepted) {
    for (const std::string& card : std::vector<std::string>{
             "8880123", "999999", "8880", "A12", "会员7", "COM10", "CONSOLE", "1.5", "账目", "vip",
             "备份1", std::string(64, '9'), Chinese(32)}) {
        EXPECT_TRUE(CheckCardNumber(card).ok()) << card;
    }
}

TEST(CardNumberTest, numbersThatCannotNameAFileOrSection_areRefusedWithAReason) {
    for (const std::string& card : std::vector<std::string>{
             "", "88/80", "..\\88", "C:", "8*", "8?", "8\"", "8<", "8>", "8|", "[8", "8]", "8\t1",
             "8\x7F", " 8880", "8880 ", ".8880", "8880.", "😀", "CON", "con", "Nul", "lpt9", "COM1",
             "aux.txt",
             // the files and folders the program keeps
             "账目明细", "vip.ini", "VIP.INI", "备份", std::string(65, '9'), Chinese(33)}) {
        const Status status = CheckCardNumber(card);
        EXPECT_FALSE(status.ok()) << card;
        // Every refusal reason begins with the same prefix, so the message names the field that
        // was wrong.
        EXPECT_TRUE(status.reason().starts_with("卡号")) << status.reason();
    }
}

TEST(CardNumberTest, refusedCard_writesNothingAnywhere) {
    testing::TempRunDirectory dir;
    dir.Put("账目明细.txt", "50  \r\n");
    const StorePaths paths = MakeStorePaths(dir.path());
    // Each bad card goes through history creation, adding points, reading history and saving a
    // member. The card named like the ledger file checks that a card cannot reach that file.
    for (const char* card : {"", "../x", "CON", "a]b", "账目明细"}) {
        EXPECT_FALSE(CreateHistory(paths, card, "x").ok()) << card;
        const PointsEntry entry{EntryKind::Addition,           card, "", "1", {},
                                DateTime{2026, 1, 1, 1, 1, 1}, "k"};
        const Result<Saved> sale = FolderStore(dir.path()).AddPoints(entry);
        EXPECT_EQ(sale.kind(), Failure::Refused) << card;
        EXPECT_FALSE(ReadHistory(paths, card).ok()) << card;
        Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
        ASSERT_TRUE(writer.ok());
        const MemberItem points{kPointsKey, "1"};
        EXPECT_FALSE(writer->Save(card, {&points, 1}).ok()) << card;
    }
    // Only the lock entry and the untouched ledger may remain, so none of the calls created or
    // changed a file.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".vip.ini.lock", "账目明细.txt"}));
    EXPECT_EQ(dir.Read("账目明细.txt"), "50  \r\n");
}

}  // namespace
}  // namespace keppora
