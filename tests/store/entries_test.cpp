#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/temp_run_directory.h"
#include "store/entries.h"
#include "store/folder/folder_store.h"

namespace keppora {
namespace {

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
    std::function<Result<Saved>(FolderStore&)> change;
    std::string history;  // what lands in card 1's history, after its "x\r\n", CR LF included
    std::string ledger;   // what lands in the ledger
};

// Every entry kind, written by the store's changes as they are appended to the files, as the
// bytes that end up there.
TEST(Entries, eachKind_landsInTheFilesAsExactGbkBytes) {
    const std::string points = "\xBB\xFD\xB7\xD6";  // 积分
    const DateTime time{2026, 12, 13, 13, 28, 45};
    const auto enrol = [](const char* opening) {
        return [opening](FolderStore& store) {
            return store.Enrol({"1", "", "", opening, "", "k"});
        };
    };
    const auto change = [&](EntryKind kind, const char* amount, const char* item) {
        return [=](FolderStore& store) {
            const PointsEntry entry{kind, "1", "100", amount, item, time, "k"};
            return kind == EntryKind::Addition ? store.AddPoints(entry) : store.RedeemPoints(entry);
        };
    };
    const std::vector<EntryCase> cases = {
        {"enrolment", enrol("100"), "+100" + points + " \r\n", ""},
        {"enrolment, no points", enrol(""), "+" + points + " \r\n", ""},
        {"add points", change(EntryKind::Addition, " 50", ""),
         "+ 50" + points + "  " + kStampGbk + "\r\n", std::string(" 50  ") + kStampGbk + "\r\n"},
        {"redemption", change(EntryKind::Redemption, "30", "口红"),
         std::string("-30 \xCE\xEF\xC6\xB7\xA3\xBA\xBF\xDA\xBA\xEC") + kStampGbk + "\r\n", ""},
    };
    for (const EntryCase& entry : cases) {
        testing::TempRunDirectory dir;
        const bool enrolment = std::string_view(entry.kind).starts_with("enrolment");
        dir.Put("vip.ini", enrolment ? "" : "[1]\r\n" + points + "=100\r\n");
        dir.Put("1.txt", "x\r\n");  // entries already: the enrolment's line goes at its end too
        dir.Put("账目明细.txt", "");
        FolderStore store(dir.path());
        const Result<Saved> saved = entry.change(store);
        ASSERT_TRUE(saved.ok() && saved->records.ok()) << entry.kind;
        EXPECT_EQ(dir.Read("1.txt"), "x\r\n" + entry.history) << entry.kind;
        EXPECT_EQ(dir.Read("账目明细.txt"), entry.ledger) << entry.kind;
    }
}

}  // namespace
}  // namespace keppora
