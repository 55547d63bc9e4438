// The database backend against a real server: the same answers as a data folder, the change
// keys, text that looks like SQL, the password and the schema's versions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "store/folder/folder_store.h"
#include "store/postgres/chain_admin.h"
#include "store/postgres/folder_import.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::TempFolder;
using testing::TestDatabase;

// The server stamps a database's entries with its own clock: the counter's time is today's too, so
// that a folder's entries fall on the same day.
const DateTime kToday = CurrentTime();
const std::chrono::year_month_day kReportDay = DayOf(kToday);

// What a store said, with its time stamps read alike: a database's are the server's, a folder's
// the counter's.
std::string WithoutTimes(const std::string& said) {
    static const std::regex kStamp("当前时间：[0-9]+年[0-9]+月[0-9]+日[0-9]+时[0-9]+分[0-9]+秒");
    static const std::regex kCsvTime("[0-9]{4}-[0-9]{2}-[0-9]{2},[0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(std::regex_replace(said, kStamp, "当前时间：（时间）"), kCsvTime,
                              "（日期，时间）");
}

PointsEntry Addition(std::string card, std::string seen, std::string points,
                     std::string key = NewChangeKey()) {
    return {EntryKind::Addition, std::move(card), std::move(seen), std::move(points), {}, kToday,
            std::move(key)};
}

// One step of a shop's day, with what the store answered: the kind and the total.
using Step = std::function<std::string(Store&)>;

template <typename T>
std::string Said(const Result<T>& result) {
    if (!result.ok()) {
        return "failed " + std::to_string(static_cast<int>(result.kind())) + " " + result.reason();
    }
    return "ok";
}

std::string Said(const Result<Saved>& saved) {
    return saved.ok() ? "saved " + saved->total : Said<Saved>(saved);
}

std::string Looked(Store& store, const std::string& card) {
    const Result<CardRecord> record = store.LookUp(card);
    if (!record.ok()) {
        return Said(record);
    }
    return record->member.name + "|" + record->member.phone + "|" + record->member.points + "|" +
           record->history;
}

// The exported table's bytes, written outside the store.
std::string ExportedBytes(Store& store, ExportKind kind, const char* name) {
    TempFolder out;
    const Result<Exported> exported = store.Export(kind, out.File(name), false);
    if (!exported.ok()) {
        return Said(exported);
    }
    return std::to_string(exported->rows) + " " + testing::ReadBytes(out.File(name));
}

// The first three columns of a CSV table whose cells hold no comma: the ledger's columns as both
// stores write them. A database's ledger names the shop and the counter after them.
std::string FirstThreeColumns(const std::string& csv) {
    std::string kept;
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = std::min(csv.find("\r\n", at), csv.size());
        const std::string line = csv.substr(at, end - at);
        std::size_t cut = 0;
        for (int commas = 0; commas < 3 && cut != std::string::npos; ++commas) {
            cut = line.find(',', cut == 0 ? 0 : cut + 1);
        }
        kept += line.substr(0, cut) + "\r\n";
        at = end + 2;
    }
    return kept;
}

std::vector<Step> AShopsDay() {
    const std::string sale = NewChangeKey();
    const std::string redemption = NewChangeKey();
    return {
        [](Store& s) { return Looked(s, "8001"); },
        [](Store& s) {
            return Said(s.Enrol({"8001", "张三", "13800000000", "10", "老顾客", NewChangeKey()}));
        },
        [](Store& s) {
            return Said(s.Enrol({"8001", "李四", "", "", "", NewChangeKey()}));
        },
        [=](Store& s) { return Said(s.AddPoints(Addition("8001", "10", "50", sale))); },
        [](Store& s) { return Said(s.AddPoints(Addition("8001", "10", "50"))); },  // stale
        [=](Store& s) {
            return Said(s.RedeemPoints(
                {EntryKind::Redemption, "8001", "60", "20", "毛巾", kToday, redemption}));
        },
        [=](Store& s) {
            return Said(s.TakeBack({"8001", redemption, "40", kToday, NewChangeKey()}));
        },
        [=](Store& s) {  // no longer the card's last
            return Said(s.TakeBack({"8001", sale, "60", kToday, NewChangeKey()}));
        },
        [](Store& s) { return Said(s.AddPoints(Addition("bad/card", "", "5"))); },
        [](Store& s) {
            return Said(s.RedeemPoints(
                {EntryKind::Redemption, "8001", "60", "10", "😀", kToday, NewChangeKey()}));
        },
        [](Store& s) { return Looked(s, "8002"); },  // a new card gets the placeholder
        [](Store& s) { return Looked(s, "8002"); },
        [](Store& s) {
            return Said(s.Enrol({"8002", "王五", "", "", "", NewChangeKey()}));
        },
        [](Store& s) { return Looked(s, "8001"); },
        [](Store& s) { return Looked(s, "8002"); },
        [](Store& s) {  // neither a name nor points: no member, listed nowhere
            return Said(s.Enrol({"8003", "", "13900000003", "", "", NewChangeKey()}));
        },
        [](Store& s) { return *s.ReadHistory("8001"); },
        [](Store& s) {
            const Result<ShopReport> report = s.ReadReport(kReportDay);
            std::string text = std::to_string(report->members) + " " +
                               std::to_string(report->outstandingPoints) + " " +
                               std::to_string(report->ledgerEntries) + " " +
                               std::to_string(report->days.back().points);
            for (const ReportedMember& member : report->top) {
                text += " " + member.card + member.name + member.points;
            }
            return text;
        },
        [](Store& s) { return ExportedBytes(s, ExportKind::Members, "会员.csv"); },
        [](Store& s) {
            return FirstThreeColumns(ExportedBytes(s, ExportKind::Ledger, "账目.csv"));
        },
        [](Store& s) {
            const MemberMatches found =
                *(*s.OpenMemberSearch())->Find("zs", 10, kMoreCountedAtMost);
            return std::to_string(found.shown.size()) + " " +
                   (found.shown.empty() ? "" : found.shown[0].name);
        },
        [](Store& s) {
            return std::to_string(
                (*s.OpenMemberSearch())->Find("", 10, kMoreCountedAtMost)->shown.size());
        },
    };
}

TEST(PgStoreTest, aShopsDay_answersAndShowsWhatAFolderDoes) {
    TempFolder folder;
    FolderStore files(folder.path());
    ASSERT_TRUE(files.SetFirstPassword("abc").ok());  // makes the ledger, as the first start does
    TestDatabase database;
    std::unique_ptr<PgStore> db = database.InitialisedStore();
    const std::vector<Step> steps = AShopsDay();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(WithoutTimes(steps[i](*db)), WithoutTimes(steps[i](files))) << "step " << i;
    }
}

// A line brought in from a data folder names no shop and no counter.
TEST(PgStoreTest, ledgerExport_namesTheShopAndTheCounterOfEachEntry) {
    testing::MakeCounterLogin("keppora_test_till_a");
    TempFolder shop;
    {
        FolderStore folder(shop.path());
        ASSERT_TRUE(folder.SetFirstPassword("abc").ok());
        ASSERT_TRUE(folder.Enrol({"8001", "张三", "", "0", "", NewChangeKey()}).ok());
        ASSERT_TRUE(folder.AddPoints(Addition("8001", "0", "7")).ok());
    }
    TestDatabase database;
    std::unique_ptr<PgStore> owner = database.InitialisedStore();
    ASSERT_TRUE(pg::ImportFolder(owner->connection(), shop.path()).ok());
    ASSERT_TRUE(pg::AddCounter(owner->connection(), "keppora_test_till_a", "西湖店").ok());
    PgStore till(database.conninfo() + " user=keppora_test_till_a");
    ASSERT_TRUE(till.AddPoints(Addition("8001", "7", "50")).ok());
    EXPECT_EQ(WithoutTimes(ExportedBytes(till, ExportKind::Ledger, "账目.csv")),
              "2 \xEF\xBB\xBF"
              "日期,时间,积分,门店,收银台\r\n"
              "（日期，时间）,7,,\r\n"
              "（日期，时间）,50,西湖店,keppora_test_till_a\r\n");
}

TEST(PgStoreTest, aChangeSentAgainWithItsKey_isStoredOnce) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    ASSERT_TRUE(store->Enrol({"8001", "张三", "", "0", "", NewChangeKey()}).ok());
    const PointsEntry sale = Addition("8001", "0", "50");
    const Result<Saved> first = store->AddPoints(sale);
    const Result<Saved> again = store->AddPoints(sale);
    ASSERT_TRUE(first.ok()) << first.reason();
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(again->total, "50");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry WHERE in_ledger"), "1");
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member"), "50");
}

TEST(PgStoreTest, textShapedLikeSql_isStoredAsText) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    const std::string name = "x'); DROP TABLE members; --";
    const std::string phone = "1' OR '1'='1";
    const std::string remark = "$$ \\ \" ; SELECT 1;";
    const std::string card = "8'1";
    ASSERT_TRUE(store->Enrol({card, name, phone, "5", remark, NewChangeKey()}).ok());
    const std::string item = "'; DELETE FROM keppora_ledger; --";
    ASSERT_TRUE(
        store->RedeemPoints({EntryKind::Redemption, card, "5", "5", item, kToday, NewChangeKey()})
            .ok());
    ASSERT_FALSE(store->PasswordMatches("' OR true --").value());

    const Result<CardRecord> record = store->LookUp(card);
    ASSERT_TRUE(record.ok()) << record.reason();
    EXPECT_EQ(record->member.name, name);
    EXPECT_EQ(record->member.phone, phone);
    EXPECT_EQ(record->member.points, "0");
    EXPECT_EQ(WithoutTimes(record->history),
              remark + "+5积分 \r\n-5 物品：" + item + "当前时间：（时间）\r\n");
}

TEST(PgStoreTest, password_isHashedAndTheEmptyOneNeverSignsIn) {
    TestDatabase database;
    std::unique_ptr<PgStore> store = database.InitialisedStore();
    EXPECT_FALSE(store->HasPassword().value());
    EXPECT_FALSE(store->PasswordMatches("").value());
    EXPECT_EQ(store->SetFirstPassword("").reason(), kEmptyPasswordMessage);
    ASSERT_TRUE(store->SetFirstPassword("店长123").ok());
    EXPECT_TRUE(store->HasPassword().value());
    EXPECT_TRUE(store->PasswordMatches("店长123").value());
    EXPECT_FALSE(store->PasswordMatches("店长12").value());
    EXPECT_FALSE(store->PasswordMatches("").value());
    EXPECT_FALSE(store->SetFirstPassword("other").ok());
    EXPECT_TRUE(store->PasswordMatches("店长123").value());
    const std::string hash = database.Value("SELECT hash FROM keppora_password");
    EXPECT_TRUE(hash.starts_with("$2a$")) << hash;  // bcrypt, salted
}

TEST(PgStoreTest, schema_missingOrNewer_isRefusedWithAMessage_andMadeOnlyOnce) {
    TestDatabase database;
    PgStore store(database.conninfo());
    const Result<CardRecord> none = store.LookUp("8001");
    EXPECT_EQ(none.kind(), Failure::Unavailable);
    EXPECT_NE(none.reason().find("--init"), std::string::npos) << none.reason();

    ASSERT_TRUE(store.CreateSchema().ok());
    EXPECT_FALSE(store.CreateSchema().ok());
    EXPECT_TRUE(PgStore(database.conninfo()).LookUp("8001").ok());

    database.Value("UPDATE keppora_schema SET version = 99 RETURNING version");
    const Result<CardRecord> newer = PgStore(database.conninfo()).LookUp("8001");
    EXPECT_EQ(newer.kind(), Failure::Unavailable);
    EXPECT_NE(newer.reason().find("请先更新 Keppora"), std::string::npos) << newer.reason();
}

// The counters' role runs every operation, and may neither change a table directly nor read the
// password's hash.
TEST(PgStoreTest, counterRole_runsTheOperations_andNothingMore) {
    testing::MakeCounterRole();
    TestDatabase database;
    database.InitialisedStore();
    PgStore counter(database.conninfo() + " user=keppora_counter");
    ASSERT_TRUE(counter.SetFirstPassword("店长").ok());
    EXPECT_TRUE(counter.PasswordMatches("店长").value());
    ASSERT_TRUE(counter.LookUp("8001").ok());
    ASSERT_TRUE(counter.Enrol({"8001", "张三", "", "0", "", NewChangeKey()}).ok());
    const Result<Saved> sale = counter.AddPoints(Addition("8001", "0", "50"));
    ASSERT_TRUE(sale.ok()) << sale.reason();
    EXPECT_TRUE(counter.ReadHistory("8001").ok());
    EXPECT_TRUE(counter.OpenMemberSearch().ok());
    const Result<ShopReport> report = counter.ReadReport(kReportDay);
    ASSERT_TRUE(report.ok()) << report.reason();
    EXPECT_EQ(report->outstandingPoints, 50);

    pg::Connection direct(database.conninfo() + " user=keppora_counter");
    EXPECT_FALSE(direct.Query("UPDATE keppora_member SET balance = 9999").ok());
    EXPECT_FALSE(direct.Query("SELECT hash FROM keppora_password").ok());
    EXPECT_FALSE(direct.Query("DELETE FROM keppora_entry").ok());
}

TEST(PgStoreTest, describe_namesHostAndDatabaseButNoPassword) {
    const PgStore store("host=db.shop.example dbname=shop user=counter password=secret");
    EXPECT_EQ(store.Describe(), "数据库 shop，服务器 db.shop.example");
    const PgStore uri("postgresql://counter:secret@db.shop.example/shop");
    EXPECT_EQ(uri.Describe(), "数据库 shop，服务器 db.shop.example");
}

}  // namespace
}  // namespace keppora
