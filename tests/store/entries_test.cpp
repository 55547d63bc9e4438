#include <gtest/gtest.h>

#include "common/temp_run_directory.h"
#include "store/entries.h"
#include "store/folder/history_file.h"

namespace keppora {
namespace {

constexpr const char* kStamp = "当前时间：2026年12月13日13时28分45秒";
constexpr const char* kStampGbk =
    "\xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA"
    "2026\xC4\xEA"
    "12\xD4\xC2"
    "13\xC8\xD5"
    "13\xCA\xB1"
    "28\xB7\xD6"
    "45\xC3\xEB";

struct EntryCase {
    const char* kind;
    std::string line;
    std::string bytes;  // what lands in the file, CR LF included
};

// Every entry kind, written through the store, as the bytes that end up in the file.
TEST(Entries, eachKind_landsInTheFileAsExactGbkBytes) {
    const std::string points = "\xBB\xFD\xB7\xD6";  // 积分
    const std::vector<EntryCase> cases = {
        {"enrolment", EnrolmentEntry("100"), "+100" + points + " \r\n"},
        {"enrolment, no points", EnrolmentEntry(""), "+" + points + " \r\n"},
        {"add points", AddPointsEntry(" 50", kStamp), "+ 50" + points + "  " + kStampGbk + "\r\n"},
        {"redemption", RedemptionEntry("30", "口红", kStamp),
         std::string("-30 \xCE\xEF\xC6\xB7\xA3\xBA\xBF\xDA\xBA\xEC") + kStampGbk + "\r\n"},
        {"ledger", LedgerEntry("50", kStamp), std::string("50  ") + kStampGbk + "\r\n"},
        {"before the first tick", LedgerEntry("5", "当前时间："),
         "5  \xB5\xB1\xC7\xB0\xCA\xB1\xBC\xE4\xA3\xBA\r\n"},
    };
    for (const EntryCase& entry : cases) {
        testing::TempRunDirectory dir;
        const StorePaths paths = MakeStorePaths(dir.path());
        dir.Put("1.txt", "");
        const Result<Appended> appended = AppendHistoryEntry(paths, "1", entry.line);
        ASSERT_TRUE(appended.ok() && *appended == Appended::Yes) << entry.kind;
        EXPECT_EQ(dir.Read("1.txt"), entry.bytes) << entry.kind;
    }
}

}  // namespace
}  // namespace keppora
