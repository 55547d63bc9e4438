// A database of schema 001, filled as the program of that schema filled it, upgraded by this
// program: every total, history and ledger line is kept, the export writes the same bytes, a
// change sent before is not stored again, and a database holding what the books refuse is not
// upgraded at all.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "platform/text.h"
#include "store/book_entry.h"
#include "store/entries.h"
#include "store/folder/ledger_lines.h"
#include "store/member_finder.h"
#include "store/postgres/folder_export.h"
#include "store/postgres/folder_layout.h"
#include "store/postgres/look_alikes.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::Gbk;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TestDatabase;

DateTime At(int day, int minute) {
    return DateTime{2026, 12, day, 9, minute, 0};
}

// The time stamp of the entry stored under the key, as its lines read it.
std::string MadeOf(const TestDatabase& database, const std::string& key) {
    const std::optional<DateTime> made = FromDatabaseTime(database.Value(
        "SELECT to_char(made, 'YYYY-MM-DD HH24:MI:SS') FROM keppora_entry WHERE key = $1", {key}));
    EXPECT_TRUE(made) << key;
    return made ? TimeStamp(*made) : std::string();
}

// The connection's names resolve in public, as the older programs' did.
bool OnPublic(pg::Connection& connection) {
    const Result<pg::Rows> set =
        connection.Query("SELECT set_config('search_path', 'public, pg_temp', false)");
    EXPECT_TRUE(set.ok()) << set.reason();
    return set.ok();
}

// The calls the program of schema 001 made, with the texts it made for them, on the tables it
// made in public.
class Counter001 {
  public:
    explicit Counter001(const std::string& conninfo) : connection_(conninfo) {
        EXPECT_TRUE(OnPublic(connection_));
    }

    std::string LookUp(const std::string& card) {
        return Call("SELECT member_history FROM keppora_look_up($1, $2)",
                    {card, std::string(kPlaceholderRemark)});
    }

    std::string Enrol(const std::string& card, const std::string& name, const std::string& phone,
                      const std::string& opening, const std::string& remark) {
        return Call("SELECT answer FROM keppora_enrol($1, $2, $3, $4, $5, $6, $7)",
                    {NewChangeKey(), card, name, phone, opening, remark + EnrolmentEntry(opening),
                     std::string(kPlaceholderRemark)});
    }

    // A change of the total from `seen` to `total`, with its history line and ledger line; the
    // ledger line's points and day as the report read them.
    std::string Change(const std::string& key, const std::string& card, const std::string& seen,
                       const std::string& total, const std::string& historyLine,
                       const std::optional<std::string>& ledgerLine) {
        pg::Parameters ledger = {ledgerLine, std::nullopt, std::nullopt};
        if (ledgerLine) {
            if (const auto read = ParseLedgerLine(EncodeGbk(*ledgerLine).bytes)) {
                ledger[1] = std::to_string(read->points);
                ledger[2] = DayText(read->time);
            }
        }
        return Call(
            "SELECT answer || ' ' || stored_total FROM keppora_change_points($1, $2, $3, "
            "$4, $5, $6, $7, $8)",
            {key, card, seen, total, historyLine, ledger[0], ledger[1], ledger[2]});
    }

    std::string Sale(const std::string& key, const std::string& card, const std::string& seen,
                     const std::string& points, const std::string& total, const DateTime& at) {
        return Change(key, card, seen, total, AddPointsEntry(points, TimeStamp(at)),
                      LedgerEntry(points, TimeStamp(at)));
    }

  private:
    std::string Call(const char* sql, const pg::Parameters& parameters) {
        const Result<pg::Rows> rows = connection_.Query(sql, parameters);
        EXPECT_TRUE(rows.ok()) << rows.reason();
        return rows.ok() ? rows->Text(0, 0) : rows.reason();
    }

    pg::Connection connection_;
};

// What the program of schema 001 brought in from a shop's folder: the rows its import inserted.
void Import001(pg::Connection& owner) {
    ASSERT_TRUE(OnPublic(owner));
    const std::string script =
        "SET search_path = public;"
        "INSERT INTO keppora_member (card, name, phone, points) VALUES "
        "('7001', '王五', '13900000000', '30'), ('7003', '赵六', '', '25');"
        "INSERT INTO keppora_history (card, piece) VALUES "
        "('7001', E'老顾客+30积分 \\r\\n'), "
        "('7003', E'未找到原始备注+25积分  当前时间：2026年12月2日9时0分0秒\\r\\n'), "
        "('7009', '未找到原始备注');"
        "INSERT INTO keppora_ledger (line, points, day) VALUES "
        "('30  当前时间：2026年12月1日9时0分0秒', 30, '2026-12-01'), "
        "('手写的一行', NULL, NULL), "
        "('25  当前时间：2026年12月2日9时0分0秒', 25, '2026-12-02');";
    const Status imported = owner.RunScript(script);
    ASSERT_TRUE(imported.ok()) << imported.reason();
}

// A card as schema 001 held it: its items and its history, the pieces joined.
struct Card001 {
    std::string name;
    std::string phone;
    std::string points;
    std::string history;
};

// Every card, the member file and the ledger as schema 001 held them, and the folder its export
// wrote: the members in their order, a history file for each card that has one, the ledger's
// lines each with CR LF.
struct Books001 {
    std::map<std::string, Card001> cards;
    std::map<std::string, std::string> files;
    std::size_t members = 0;
};

Books001 Record001(pg::Connection& owner) {
    EXPECT_TRUE(OnPublic(owner));
    Books001 books;
    const Result<pg::Rows> members =
        owner.Query("SELECT card, name, phone, points FROM keppora_member ORDER BY position");
    EXPECT_TRUE(members.ok()) << members.reason();
    std::string memberFile;
    for (int row = 0; row < members->count(); ++row) {
        Card001& card = books.cards[members->Text(row, 0)];
        card = {members->Text(row, 1), members->Text(row, 2), members->Text(row, 3), ""};
        pg::AppendMemberSection(memberFile, Gbk(members->Text(row, 0)), Gbk(card.name),
                                Gbk(card.phone), Gbk(card.points));
    }
    books.members = static_cast<std::size_t>(members->count());
    books.files["vip.ini"] = memberFile;
    const Result<pg::Rows> histories = owner.Query(
        "SELECT card, string_agg(piece, '' ORDER BY position) FROM keppora_history GROUP BY card");
    EXPECT_TRUE(histories.ok()) << histories.reason();
    for (int row = 0; row < histories->count(); ++row) {
        books.cards[histories->Text(row, 0)].history = histories->Text(row, 1);
        books.files[histories->Text(row, 0) + ".txt"] = Gbk(histories->Text(row, 1));
    }
    const Result<pg::Rows> ledger =
        owner.Query("SELECT line FROM keppora_ledger ORDER BY position");
    EXPECT_TRUE(ledger.ok()) << ledger.reason();
    for (int row = 0; row < ledger->count(); ++row) {
        books.files["账目明细.txt"] += Gbk(ledger->Text(row, 0)) + "\r\n";
    }
    return books;
}

std::span<const std::string_view> Schema001() {
    return pg::Migrations().first(1);
}

TEST(UpgradeTest, a001DatabaseFilledByItsProgram_keepsEveryTotalHistoryAndLedgerLine) {
    testing::MakeCounterLogin("keppora_test_counter_a");
    const std::string counter = " user=keppora_test_counter_a";
    TestDatabase database;
    pg::Connection owner(database.conninfo());
    ASSERT_TRUE(testing::CreateOlderSchema(owner, Schema001()).ok());
    Import001(owner);

    Counter001 old(database.conninfo() + counter);
    old.LookUp("9001");  // a look-up's placeholder, and nothing more
    EXPECT_EQ(old.LookUp("8001"), "");
    ASSERT_EQ(old.Enrol("8001", "张三", "13800000001", "10", "老顾客\r\n爱喝茶"), "saved");
    const std::string firstSale = NewChangeKey();
    ASSERT_EQ(old.Sale(firstSale, "8001", "10", "50", "60", At(13, 1)), "saved 60");
    ASSERT_EQ(old.Change(NewChangeKey(), "8001", "60", "40",
                         RedemptionEntry("20", "毛巾", TimeStamp(At(13, 2))), std::nullopt),
              "saved 40");
    ASSERT_EQ(old.Change(NewChangeKey(), "8001", "40", "60",
                         TakenBackRedemptionEntry("20", TimeStamp(At(13, 3))), std::nullopt),
              "saved 60");
    ASSERT_EQ(old.Sale(NewChangeKey(), "8001", "60", "050", "110", At(13, 4)), "saved 110");
    // Sales on a card that only a look-up started, one of them taken back.
    old.LookUp("8002");
    ASSERT_EQ(old.Sale(NewChangeKey(), "8002", "", "7", "7", At(13, 5)), "saved 7");
    ASSERT_EQ(old.Change(NewChangeKey(), "8002", "7", "0",
                         TakenBackAdditionEntry("7", TimeStamp(At(13, 6))),
                         LedgerEntry("-7", TimeStamp(At(13, 6)))),
              "saved 0");
    ASSERT_EQ(old.Enrol("8003", "王六", "", "0100", ""), "saved");    // opening points as typed
    ASSERT_EQ(old.Enrol("8004", "李四", "", "", "新顾客"), "saved");  // no points
    const Books001 before = Record001(owner);
    ASSERT_EQ(before.cards.size(), 8u);

    const Status upgraded = pg::UpgradeSchema(owner);
    ASSERT_TRUE(upgraded.ok()) << upgraded.reason();
    EXPECT_EQ(database.Value("SELECT version FROM keppora_schema"),
              std::to_string(pg::Migrations().size()));

    // The export first: a look-up starts the history of a member that has none.
    TempFolder exported;
    const Result<pg::ExportedFolder> wrote = pg::ExportFolder(owner, exported.path());
    ASSERT_TRUE(wrote.ok()) << wrote.reason();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before.files) {
        names.push_back(name);
        EXPECT_EQ(ReadBytes(exported.File(name)), bytes) << name;
    }
    EXPECT_EQ(exported.Entries(), names);

    PgStore store(database.conninfo() + counter);
    for (const auto& [card, held] : before.cards) {
        const Result<CardRecord> found = store.LookUp(card);
        ASSERT_TRUE(found.ok()) << card << ": " << found.reason();
        EXPECT_EQ(found->member.name, held.name) << card;
        EXPECT_EQ(found->member.phone, held.phone) << card;
        EXPECT_EQ(found->member.points, held.points) << card;
        EXPECT_EQ(found->history, held.history) << card;
    }
    const Result<ShopReport> report = store.ReadReport(std::chrono::year_month_day(
        std::chrono::year(2026), std::chrono::month(12), std::chrono::day(13)));
    ASSERT_TRUE(report.ok()) << report.reason();
    EXPECT_EQ(report->members, before.members);
    EXPECT_EQ(report->ledgerEntries, 6u);
    EXPECT_EQ(report->unreadableLines, 1u);
    EXPECT_EQ(report->days.back().points, 50 + 50 + 7 - 7);

    // The first sale, sent again with its key: answered with the total it left, not stored.
    const std::string entries = database.Value("SELECT count(*) FROM keppora_entry");
    const Result<Saved> again =
        store.AddPoints({EntryKind::Addition, "8001", "10", "50", {}, At(13, 1), firstSale});
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(again->total, "60");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_entry"), entries);
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_check_books()"), "0");

    // The upgraded cards go on: the opening points as typed, a sale and its taking back.
    const std::string sale = NewChangeKey();
    const Result<Saved> added =
        store.AddPoints({EntryKind::Addition, "8003", "0100", "50", {}, At(14, 0), sale});
    ASSERT_TRUE(added.ok()) << added.reason();
    EXPECT_EQ(added->total, "150");
    const std::string takeBack = NewChangeKey();
    ASSERT_TRUE(store.TakeBack({"8003", sale, "150", At(14, 1), takeBack}).ok());
    // Stamped by the server's clock, not the counter's.
    EXPECT_EQ(store.LookUp("8003")->history,
              before.cards.at("8003").history + AddPointsEntry("50", MadeOf(database, sale)) +
                  "\r\n" + TakenBackAdditionEntry("50", MadeOf(database, takeBack)) + "\r\n");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_check_books()"), "0");
}

// What the books refuse, stored through the functions of schema 001 as a counter could: the
// upgrade says which card, and changes nothing.
TEST(UpgradeTest, a001DatabaseHoldingWhatTheBooksRefuse_isNotUpgraded_andSaysWhichCard) {
    struct Poison {
        const char* what;
        const char* card;
        const char* name;
        const char* total;  // set through a change of points, when not null
    };
    const Poison poisons[] = {
        {"a card that climbs out of the folder", "../pwned", "张三", nullptr},
        {"a name that starts another member", "8001", "张三\r\n[8002]", nullptr},
        {"a total that starts the administrator's section", "8001", "张三",
         "5\r\n[999999]\r\n密码=1"},
    };
    for (const Poison& poison : poisons) {
        TestDatabase database;
        pg::Connection owner(database.conninfo());
        ASSERT_TRUE(testing::CreateOlderSchema(owner, Schema001()).ok());
        Counter001 old(database.conninfo());
        ASSERT_EQ(old.Enrol(poison.card, poison.name, "", "5", ""), "saved") << poison.what;
        if (poison.total != nullptr) {
            ASSERT_EQ(old.Change(NewChangeKey(), poison.card, "5", poison.total, "x", std::nullopt),
                      std::string("saved ") + poison.total);
        }
        const std::string kept =
            "SELECT (SELECT string_agg(card || points, ',') FROM public.keppora_member) || "
            "(SELECT string_agg(piece, ',') FROM public.keppora_history)";
        const std::string before = database.Value(kept);

        const Status upgraded = pg::UpgradeSchema(owner);
        EXPECT_EQ(upgraded.kind(), Failure::Unavailable) << poison.what;
        EXPECT_NE(upgraded.reason().find(std::string("'") + poison.card + "'"), std::string::npos)
            << poison.what << ": " << upgraded.reason();
        EXPECT_EQ(database.Value("SELECT version FROM public.keppora_schema"), "1") << poison.what;
        EXPECT_EQ(database.Value(kept), before) << poison.what;
    }
}

// Look-alikes (look_alikes.h) of built-ins the older functions call with a literal that fits a
// text argument better than the built-in's.
constexpr const char* kOlderLookAlikes[] = {
    "convert_to(text, text) RETURNS bytea", "nextval(text) RETURNS bigint",
    "octet_length(text) RETURNS integer", "split_part(text, text, integer) RETURNS text",
    "date_trunc(text, timestamp) RETURNS timestamp"};

// The books every counter keeps now (schema 005, made in public), on a database where every role
// may create in public, as in every database made before PostgreSQL 15. A counter's login plants
// look-alikes there; the owner's upgrade moves everything into a schema of its own, every
// balance, entry, key, password and record of a wrong password with it. No look-alike runs, in
// the upgrade or after it, and the counters go on where they were.
TEST(UpgradeTest, a005DatabaseInPublic_movesWhole_andNoLookAlikeRuns) {
    testing::MakeCounterLogin("keppora_test_counter_a");
    TestDatabase database;
    pg::Connection owner(database.conninfo());
    ASSERT_TRUE(testing::CreateOlderSchema(owner, pg::Migrations().first(5)).ok());
    ASSERT_TRUE(owner.Query("GRANT CREATE ON SCHEMA public TO PUBLIC").ok());
    ASSERT_TRUE(OnPublic(owner));
    ASSERT_EQ(owner.Query("SELECT keppora_add_counter('keppora_test_counter_a', '总店')")
                  .value()
                  .Text(0, 0),
              "saved");

    // The calls the program of schema 005 made.
    pg::Connection counter(database.conninfo() + " user=keppora_test_counter_a");
    ASSERT_TRUE(OnPublic(counter));
    const auto call = [&counter](const char* sql, const pg::Parameters& parameters) {
        const Result<pg::Rows> rows = counter.Query(sql, parameters);
        EXPECT_TRUE(rows.ok()) << sql << ": " << rows.reason();
        return rows.ok() && rows->count() > 0 ? rows->Text(0, 0) : std::string();
    };
    const std::string sale = NewChangeKey();
    const std::string redemption = NewChangeKey();
    const std::string kept = NewChangeKey();
    ASSERT_EQ(call("SELECT keppora_set_first_password($1)", {"店长8888"}), "t");
    ASSERT_EQ(call("SELECT answer FROM keppora_check_password($1)", {"猜"}), "wrong");
    ASSERT_EQ(call("SELECT answer FROM keppora_enrol($1, $2, $3, $4, $5, $6)",
                   {NewChangeKey(), "8001", "张三", "13800000001", "100", "老顾客"}),
              "saved");
    ASSERT_EQ(call("SELECT answer FROM keppora_change_points($1, $2, $3, $4, $5, $6, $7)",
                   {sale, "8001", "false", "50", std::nullopt, "100", "2026-12-13 09:01:00"}),
              "saved");
    ASSERT_EQ(call("SELECT answer FROM keppora_change_points($1, $2, $3, $4, $5, $6, $7)",
                   {redemption, "8001", "true", "20", "毛巾", "150", "2026-12-13 09:02:00"}),
              "saved");
    ASSERT_EQ(call("SELECT answer FROM keppora_take_back($1, $2, $3, $4, $5)",
                   {NewChangeKey(), "8001", redemption, "130", "2026-12-13 09:03:00"}),
              "saved");
    ASSERT_EQ(call("SELECT answer FROM keppora_add_kept($1::uuid[], $2::text[], $3::text[], "
                   "$4::timestamp[])",
                   {pg::ArrayText({kept}), pg::ArrayText({"8001"}), pg::ArrayText({"7"}),
                    pg::ArrayText({"2026-12-13 09:04:00"})}),
              "saved");
    ASSERT_EQ(call("SELECT count(*) FROM keppora_look_up($1)", {"A-02"}), "1");
    const char* const books =
        "SELECT (SELECT string_agg(concat_ws(':', card, listed, name, phone, balance, shown, "
        "has_history, placeholder, shop), ',' ORDER BY card) FROM keppora_member) || ' ' || "
        "(SELECT string_agg(concat_ws(':', key, kind, card, points, typed, item, made, "
        "in_history, in_ledger, ledger_points, total_after, shop, counter), ',' ORDER BY "
        "position) FROM keppora_entry) || ' ' || (SELECT hash FROM keppora_password) || ' ' || "
        "(SELECT string_agg(login_role, ',') FROM keppora_password_failure)";
    const std::string before = owner.Query(books).value().Text(0, 0);
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(testing::PlantLookAlikes(counter, kOlderLookAlikes, {}),
              static_cast<int>(std::size(kOlderLookAlikes)));
    const Status upgraded = pg::UpgradeSchema(owner);
    ASSERT_TRUE(upgraded.ok()) << upgraded.reason();

    EXPECT_EQ(database.Value("SELECT version FROM keppora.keppora_schema"),
              std::to_string(pg::Migrations().size()));
    EXPECT_EQ(database.Value("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON "
                             "n.oid = c.relnamespace WHERE n.nspname = 'public' AND "
                             "c.relname LIKE 'keppora%' AND c.relname NOT LIKE 'keppora_test%'"),
              "0");
    EXPECT_EQ(database.Value("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON "
                             "n.oid = p.pronamespace WHERE n.nspname = 'public' AND "
                             "p.proname LIKE 'keppora%' AND p.proname NOT LIKE 'keppora_test%'"),
              "0");
    EXPECT_EQ(database.Value(books), before);

    // The counters go on, on the same books.
    PgStore store(database.conninfo() + " user=keppora_test_counter_a");
    const Result<Saved> again =
        store.AddPoints({EntryKind::Addition, "8001", "100", "50", {}, At(13, 1), sale});
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(again->total, "150") << "sent again under its key: answered as it was";
    const Result<CardRecord> card = store.LookUp("8001");
    ASSERT_TRUE(card.ok()) << card.reason();
    EXPECT_EQ(card->member.points, "157");
    ASSERT_TRUE(
        store.AddPoints({EntryKind::Addition, "8001", "157", "3", {}, At(14, 0), NewChangeKey()})
            .ok());
    ASSERT_TRUE(store.LookUp("A-03").ok());
    EXPECT_TRUE(store.PasswordMatches("店长8888").value());

    EXPECT_EQ(testing::LookAlikesRan(owner), "");
    EXPECT_EQ(database.Value("SELECT balance FROM keppora_member WHERE card = '8001'"), "160");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_check_books()"), "0");
}

// An older database still to run the steps before 005 in public: when others may create there,
// the upgrade stops before any runs, with the SQL that mends it.
TEST(UpgradeTest, anOlderDatabaseWhosePublicOthersMayCreateIn_isUpgradedOnlyOnceMended) {
    TestDatabase database;
    pg::Connection owner(database.conninfo());
    ASSERT_TRUE(testing::CreateOlderSchema(owner, Schema001()).ok());
    ASSERT_TRUE(owner.Query("GRANT CREATE ON SCHEMA public TO PUBLIC").ok());
    const Status refused = pg::UpgradeSchema(owner);
    EXPECT_EQ(refused.kind(), Failure::Unavailable);
    const std::string mend = "REVOKE CREATE ON SCHEMA \"public\" FROM PUBLIC;";
    EXPECT_NE(refused.reason().find(mend), std::string::npos) << refused.reason();
    EXPECT_EQ(database.Value("SELECT version FROM public.keppora_schema"), "1");

    ASSERT_TRUE(owner.Query(mend).ok());
    const Status upgraded = pg::UpgradeSchema(owner);
    ASSERT_TRUE(upgraded.ok()) << upgraded.reason();
    EXPECT_EQ(database.Value("SELECT version FROM keppora_schema"),
              std::to_string(pg::Migrations().size()));
}

// A database of schema 6, its members enrolled, sold to and brought in as that program did,
// upgraded: every member has the search row the server makes, and is found by pinyin.
TEST(UpgradeTest, a006DatabaseUpgraded_findsItsMembersAsTheyWere_byPinyinToo) {
    TestDatabase database;
    pg::Connection owner(database.conninfo());
    ASSERT_TRUE(pg::CreateSchema(owner, pg::Migrations().first(6)).ok());
    const auto answer = [&](const char* sql, const pg::Parameters& parameters) {
        const Result<pg::Rows> rows = owner.Query(sql, parameters);
        return rows.ok() ? rows->Text(0, 0) : rows.reason();
    };
    constexpr const char* kEnrol =
        "SELECT answer FROM keppora.keppora_enrol($1::uuid, $2, $3, $4, $5, $6)";
    ASSERT_EQ(answer(kEnrol, {NewChangeKey(), "8880001", "张三", "13912345678", "100", ""}),
              "saved");
    ASSERT_EQ(answer(kEnrol, {NewChangeKey(), "A7", "Amy王", "", "", ""}), "saved");
    ASSERT_EQ(answer("SELECT answer FROM keppora.keppora_change_points($1::uuid, $2, false, "
                     "'5', NULL, '')",
                     {NewChangeKey(), "8880002"}),
              "saved");
    ASSERT_EQ(answer("SELECT count(*) FROM keppora.keppora_look_up($1)", {"8880009"}), "1");
    ASSERT_TRUE(owner
                    .RunScript("INSERT INTO keppora.keppora_member (card, listed, name, phone, "
                               "balance, has_history) VALUES ('0005', 1000, '曾单', '', 5, true)")
                    .ok());

    PgStore store(database.conninfo());
    ASSERT_TRUE(store.UpgradeSchema().ok());
    EXPECT_EQ(database.Value("SELECT version FROM keppora.keppora_schema"), "7");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora.keppora_member m "
                             "JOIN keppora.keppora_member_search s ON s.card = m.card, "
                             "keppora.keppora_search_row(m) r WHERE r.card_order = s.card_order "
                             "AND r.folded = s.folded AND r.spelled = s.spelled"),
              "4");
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora.keppora_member_search"), "4");
    Result<std::unique_ptr<MemberFinder>> finder = store.OpenMemberSearch();
    ASSERT_TRUE(finder.ok()) << finder.reason();
    const auto cards = [&](std::string_view typed) {
        const Result<MemberMatches> found = (*finder)->Find(typed, 10, kMoreCountedAtMost);
        std::string listed;
        for (const FoundMember& member : found.ok() ? found->shown : std::vector<FoundMember>{}) {
            listed += member.card + " ";
        }
        return found.ok() ? listed : found.reason();
    };
    EXPECT_EQ(cards(""), "0005 8880001 8880002 A7 ");
    EXPECT_EQ(cards("zs"), "0005 8880001 ");
    EXPECT_EQ(cards("zhangsan"), "8880001 ");
    EXPECT_EQ(cards("amyw"), "A7 ");
    EXPECT_EQ(cards("ceng"), "0005 ");
    EXPECT_EQ(cards("8880009"), "");
}

}  // namespace
}  // namespace keppora
