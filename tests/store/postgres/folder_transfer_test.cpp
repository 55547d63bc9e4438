// A data folder into the database and back: the files the program writes come back byte for
// byte, and a folder that could not come back as it is is refused whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "report_fixture.h"
#include "store/folder/folder_store.h"
#include "store/postgres/folder_export.h"
#include "store/postgres/folder_import.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::Gbk;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TestDatabase;
using testing::WriteBytes;

// Times one minute apart within the same hour, so the shop's entries keep their order.
DateTime At(int minute) {
    return DateTime{2026, 12, 13, 10, minute, 0};
}

// A shop's folder made by the program's own operations.
void MakeShop(const std::string& folder) {
    FolderStore store(folder);
    ASSERT_TRUE(store.SetFirstPassword("店长").ok());
    // Looks up 8001 before it is enrolled, as the program does before enrolling a card.
    ASSERT_TRUE(store.LookUp("8001").ok());
    // The note holds a CR LF of its own, which must come back inside the member file unchanged.
    ASSERT_TRUE(
        store.Enrol({"8001", "张三", "13800000001", "10", "老顾客\r\n爱喝茶", NewChangeKey()})
            .ok());
    ASSERT_TRUE(store.Enrol({"8002", "李四", "", "", "", NewChangeKey()}).ok());
    ASSERT_TRUE(
        store.AddPoints({EntryKind::Addition, "8001", "10", "50", {}, At(1), NewChangeKey()}).ok());
    // The redemption's key is kept so that TakeBack can name the entry it reverses; 8001 goes 10,
    // +50 to 60, -20 to 40, then back to 60.
    const std::string redemption = NewChangeKey();
    ASSERT_TRUE(
        store.RedeemPoints({EntryKind::Redemption, "8001", "60", "20", "毛巾", At(2), redemption})
            .ok());
    ASSERT_TRUE(store.TakeBack({"8001", redemption, "40", At(3), NewChangeKey()}).ok());
    const std::string addition = NewChangeKey();
    // 8002 starts with no points, gains 7 and has them taken back, ending at 0.
    ASSERT_TRUE(store.AddPoints({EntryKind::Addition, "8002", "", "7", {}, At(4), addition}).ok());
    ASSERT_TRUE(store.TakeBack({"8002", addition, "7", At(5), NewChangeKey()}).ok());
    ASSERT_TRUE(store.LookUp("8003").ok());  // a look-up's placeholder, with no member
}

TEST(FolderTransferTest, aShopsFolder_comesBackByteForByte_andItsPasswordSignsIn) {
    TempFolder shop;
    MakeShop(shop.path());
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore(pg::kCommandWaits);
    const Result<pg::Imported> imported = pg::ImportFolder(store->connection(), shop.path());
    ASSERT_TRUE(imported.ok()) << imported.reason();
    // Two members, since 8003 has only a history file; three histories, one for each card file
    // including 8003's.
    EXPECT_EQ(imported->members, 2u);
    EXPECT_EQ(imported->histories, 3u);
    EXPECT_EQ(imported->ledgerLines, 3u);
    EXPECT_TRUE(imported->password);
    EXPECT_TRUE(store->PasswordMatches("店长").value());
    // The history read from the database must match what FolderStore reads from the original
    // folder.
    EXPECT_EQ(store->LookUp("8001")->history, FolderStore(shop.path()).LookUp("8001")->history);

    TempFolder back;
    const Result<pg::ExportedFolder> exported = pg::ExportFolder(store->connection(), back.path());
    ASSERT_TRUE(exported.ok()) << exported.reason();
    // 8003.txt comes back even though no member owns it.
    EXPECT_EQ(back.Entries(), (std::vector<std::string>{"8001.txt", "8002.txt", "8003.txt",
                                                        "vip.ini", "账目明细.txt"}));
    for (const char* file : {"8001.txt", "8002.txt", "8003.txt", "账目明细.txt"}) {
        EXPECT_EQ(ReadBytes(back.File(file)), ReadBytes(shop.File(file))) << file;
    }
    // The password is kept only hashed, so the member file comes back without its section.
    const std::string passwordSection = Gbk("[999999]\r\n密码=店长\r\n");
    const std::string members = ReadBytes(shop.File("vip.ini"));
    ASSERT_TRUE(members.starts_with(passwordSection));
    EXPECT_EQ(ReadBytes(back.File("vip.ini")), members.substr(passwordSection.size()));
    // The exported folder opens as a normal FolderStore, and 8001 reads 60 after the redemption
    // was taken back.
    EXPECT_EQ(FolderStore(back.path()).LookUp("8001")->member.points, "60");

    // The second export targets a folder that now holds files, so it fails rather than replacing
    // them.
    EXPECT_FALSE(pg::ExportFolder(store->connection(), back.path()).ok()) << "never overwrites";
}

// What a store's search shows for the text: each member's card, name, phone and points, then how
// many more.
std::string FoundIn(Store& store, std::string_view typed) {
    // Works on any Store, so the same search can run on the database and on the folder and the two
    // answers can be compared as strings.
    const Result<std::unique_ptr<MemberFinder>> finder = store.OpenMemberSearch();
    if (!finder.ok()) {
        return finder.reason();
    }
    const Result<MemberMatches> found = (*finder)->Find(typed, 1, kMoreCountedAtMost);
    if (!found.ok()) {
        return found.reason();
    }
    std::string shown;
    for (const FoundMember& member : found->shown) {
        shown += member.card + "," + member.name + "," + member.phone + "," + member.points + ";";
    }
    // The count of further matches follows the last member, so "0" alone means nothing was shown.
    return shown + std::to_string(found->more);
}

// The members brought in are found as the folder finds them, by pinyin too; renamed by the owner,
// a member is found by the new name's pinyin, and no longer by the old one's.
TEST(FolderTransferTest, anImportedShop_isFoundAsTheFolderFindsIt_andARenameMovesItsPinyin) {
    TempFolder shop;
    MakeShop(shop.path());
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore(pg::kCommandWaits);
    ASSERT_TRUE(pg::ImportFolder(store->connection(), shop.path()).ok());
    FolderStore folder(shop.path());
    // Covers the empty search, pinyin initials, mixed-case pinyin, phone and card prefixes, the
    // placeholder card 8003 and a word from a note.
    for (const char* typed : {"", "zs", "ZhangS", "ls", "l", "1380", "800", "8003", "茶"}) {
        EXPECT_EQ(FoundIn(*store, typed), FoundIn(folder, typed)) << typed;
    }
    EXPECT_EQ(FoundIn(*store, "zs"), "8001,张三,13800000001,60;0");

    // Renames by SQL straight into the table, not through the store, so the pinyin the search uses
    // must follow the name change itself.
    ASSERT_TRUE(
        store->connection()
            .RunScript("UPDATE keppora.keppora_member SET name = '王五' WHERE card = '8001'")
            .ok());
    EXPECT_EQ(FoundIn(*store, "zs"), "0");
    EXPECT_EQ(FoundIn(*store, "wangwu"), "8001,王五,13800000001,60;0");
}

// The folder typed after --export-folder is usually not there yet.
TEST(FolderTransferTest, intoAFolderNotThereYet_makesItOwnerOnly_butNoMissingParent) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    ASSERT_TRUE(store->Enrol({"8001", "张三", "", "5", "", NewChangeKey()}).ok());
    TempFolder parent;
    const std::string folder = parent.File("新店");
    const Result<pg::ExportedFolder> exported = pg::ExportFolder(store->connection(), folder);
    ASSERT_TRUE(exported.ok()) << exported.reason();
    // The folder that export creates is readable and writable by its owner only.
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(FolderStore(folder).LookUp("8001")->member.points, "5");

    // Only the last folder in the path is created; a missing parent is reported with the system's
    // reason, not made.
    const std::string orphan = parent.File("没有/新店");
    EXPECT_EQ(pg::ExportFolder(store->connection(), orphan).reason(),
              "无法建立文件夹 " + orphan + "：文件或文件夹不存在");
    WriteBytes(parent.File("a file"), "");
    EXPECT_EQ(pg::ExportFolder(store->connection(), parent.File("a file")).reason(),
              "这不是文件夹：" + parent.File("a file"));
    // The failed exports left nothing behind: no 没有 folder was made beside the two entries.
    EXPECT_EQ(parent.Entries(), (std::vector<std::string>{"a file", "新店"}));
}

// The benchmarks' shop of 100 000 members, with a ledger of 100 000 of its lines (one in a
// thousand unreadable, kept as it is).
TEST(FolderTransferTest, theBenchmarksShop_comesBackByteForByte) {
    TempFolder shop;
    WriteBytes(shop.File("vip.ini"), bench::MemberFileBytes(100'000));
    WriteBytes(shop.File("账目明细.txt"), bench::LedgerBytes(100'000));
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore(pg::kCommandWaits);
    const Result<pg::Imported> imported = pg::ImportFolder(store->connection(), shop.path());
    ASSERT_TRUE(imported.ok()) << imported.reason();
    EXPECT_EQ(imported->members, 100'000u);

    TempFolder back;
    ASSERT_TRUE(pg::ExportFolder(store->connection(), back.path()).ok());
    // The benchmark member file starts with this password section, which export drops because only
    // the password's hash is kept.
    const std::string passwordSection = Gbk("[999999]\r\n密码=8888\r\n");
    const std::string members = ReadBytes(shop.File("vip.ini"));
    // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure from printing megabytes of file
    // content.
    EXPECT_TRUE(ReadBytes(back.File("vip.ini")) == members.substr(passwordSection.size()));
    EXPECT_TRUE(ReadBytes(back.File("账目明细.txt")) == ReadBytes(shop.File("账目明细.txt")));
}

// One refused folder: what names the case, files are written into a fresh folder, and each string
// in told must appear in the reason.
struct BadFolder {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> told;                           // in the reason
};

TEST(FolderTransferTest, aFolderThatCannotComeBackAsItIs_isRefusedWhole_listingEachProblem) {
    const std::string good = Gbk("[8001]\r\n姓名=张三\r\n手机=\r\n积分=5\r\n");
    const std::string line = Gbk("50  当前时间：2026年12月13日10时1分0秒");
    const std::string longPassword = "店店店店店店店店店店店店店店店店店店店店店店店店正确的结尾";
    const BadFolder cases[] = {
        {"a balance that is no whole number",
         {{"vip.ini", Gbk("[8001]\r\n姓名=张三\r\n手机=\r\n积分=12.5\r\n")}},
         {"卡 8001", "12.5"}},
        {"a history without a member",
         {{"vip.ini", good}, {"9009.txt", Gbk("老顾客+5积分 \r\n")}},
         {"9009.txt"}},
        {"bytes that are not GBK",
         {{"vip.ini", good}, {"8001.txt", "ok\xff\xff\r\n"}},
         {"8001.txt"}},
        {"a ledger line without CR LF",
         {{"vip.ini", good}, {"账目明细.txt", line + "\r\n" + line + "\n"}},
         {"账目明细.txt", "第 2 行"}},
        {"an item the program does not write",
         {{"vip.ini", Gbk("[8001]\r\n姓名=张三\r\n手机=\r\n积分=5\r\n生日=1月1日\r\n")}},
         {"vip.ini"}},
        {"a change a crash interrupted", {{"vip.ini", good}, {".keppora.journal", "x"}}, {"中断"}},
        {"a password longer than the database's hash reads",
         {{"vip.ini", Gbk("[999999]\r\n密码=" + longPassword + "\r\n") + good}},
         {"vip.ini：管理密码太长"}},
        {"two problems at once",
         {{"vip.ini", Gbk("[8001]\r\n姓名=张三\r\n手机=\r\n积分=abc\r\n")},
          {"9009.txt", Gbk("x\r\n")}},
         {"abc", "9009.txt"}},
    };
    // Every case gets its own folder and its own database, so one case's import cannot affect the
    // next.
    for (const BadFolder& bad : cases) {
        TempFolder shop;
        for (const auto& [name, bytes] : bad.files) {
            WriteBytes(shop.File(name), bytes);
        }
        TestDatabase database;
        std::unique_ptr<PgStore> store = database.InitialisedStore(pg::kCommandWaits);
        const Result<pg::Imported> imported = pg::ImportFolder(store->connection(), shop.path());
        EXPECT_EQ(imported.kind(), Failure::Refused) << bad.what;
        for (const std::string& told : bad.told) {
            EXPECT_NE(imported.reason().find(told), std::string::npos)
                << bad.what << ": " << imported.reason();
        }
        // Refusal is whole: even the good member 8001 in the same folder is not imported.
        EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_member"), "0") << bad.what;
    }
}

TEST(FolderTransferTest, intoADatabaseWithMembers_isRefused_andChangesNothing) {
    TempFolder shop;
    MakeShop(shop.path());
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore(pg::kCommandWaits);
    // The database already holds a member, which is enough for the whole import to be refused.
    ASSERT_TRUE(store->Enrol({"7001", "王五", "", "1", "", NewChangeKey()}).ok());
    const Result<pg::Imported> imported = pg::ImportFolder(store->connection(), shop.path());
    EXPECT_EQ(imported.kind(), Failure::Refused);
    EXPECT_EQ(database.Value("SELECT string_agg(card, ',') FROM keppora_member"), "7001");
    // Enrolling 7001 made no entry marked as in the ledger, so 0 shows the refused import added no
    // ledger lines either.
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "0");
}

}  // namespace
}  // namespace keppora
