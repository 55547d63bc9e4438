// The counters' role attacked as an untrusted counter would: every function it may run, called
// with arguments of its own choosing, and the statements it might try directly. Nothing refused
// leaves a row, and the books balance after all of it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "store/card_number.h"
#include "store/postgres/folder_export.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::MakeCounterLogin;
using testing::TempFolder;
using testing::TestDatabase;

constexpr const char* kCounterA = "keppora_test_counter_a";
constexpr const char* kCounterB = "keppora_test_counter_b";

// The keys of the entries the books start with, so that a case can name them.
constexpr const char* kOpening8001 = "00000000-0000-4000-8000-000000000001";
constexpr const char* kSale8001 = "00000000-0000-4000-8000-000000000002";
constexpr const char* kLaterSale8001 = "00000000-0000-4000-8000-000000000003";
constexpr const char* kSale8002 = "00000000-0000-4000-8000-000000000004";
constexpr const char* kTakeBack8002 = "00000000-0000-4000-8000-000000000005";
constexpr const char* kLowestSale8004 = "00000000-0000-4000-8000-000000000006";
constexpr const char* kOpening8002 = "00000000-0000-4000-8000-000000000007";

constexpr const char* kTime = "2026-12-13 09:30:00";

constexpr const char* kChange =
    "SELECT answer FROM keppora_change_points($1::uuid, $2, $3::boolean, $4, $5, $6, "
    "$7::timestamp)";
constexpr const char* kTakeBack =
    "SELECT answer FROM keppora_take_back($1::uuid, $2, $3::uuid, $4, $5::timestamp)";
constexpr const char* kEnrol = "SELECT answer FROM keppora_enrol($1::uuid, $2, $3, $4, $5, $6)";

// The first value the statement gives, or "error: " and the server's reason.
std::string Answer(pg::Connection& connection, const char* sql, const pg::Parameters& parameters) {
    const Result<pg::Rows> rows = connection.Query(sql, parameters);
    if (!rows.ok()) {
        return "error: " + rows.reason();
    }
    return rows->count() > 0 ? rows->Text(0, 0) : "no row";
}

// A database whose counters A and B sell for two shops, with these books, each written by a
// counter through its functions:
//   8001 张三  enrolled by A with 100, sales of 50 (kSale8001) and 5: 155
//   8002 李四  enrolled by B with 10, a sale of 7 taken back: 10
//   8003 王五  enrolled with the lowest total a sale can still take away 48 from
//   8004 赵六  enrolled with 100, then a sale of the lowest whole number: -2147483548
//   8005 钱七  enrolled with the highest whole number
class BooksAttackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeCounterLogin(kCounterA);
        MakeCounterLogin(kCounterB);
        counterA_ = database_.conninfo() + " user=" + kCounterA;
        counterB_ = database_.conninfo() + " user=" + kCounterB;
        database_.InitialisedStore();
        for (const char* role : {kCounterA, kCounterB}) {
            ASSERT_EQ(Value("SELECT keppora_add_counter($1, $2)",
                            {role, role == kCounterA ? "一号店" : "二号店"}),
                      "saved");
        }
        pg::Connection a = AsCounter(kCounterA);
        pg::Connection b = AsCounter(kCounterB);
        const auto saved = [](pg::Connection& counter, const char* sql,
                              const pg::Parameters& parameters) {
            ASSERT_EQ(Answer(counter, sql, parameters), "saved") << parameters[1].value_or("");
        };
        saved(a, kEnrol, {kOpening8001, "8001", "张三", "", "100", ""});
        saved(a, kChange, {kSale8001, "8001", "false", "50", std::nullopt, "100", kTime});
        saved(a, kChange, {kLaterSale8001, "8001", "false", "5", std::nullopt, "150", kTime});
        saved(b, kEnrol, {kOpening8002, "8002", "李四", "", "10", ""});
        saved(b, kChange, {kSale8002, "8002", "false", "7", std::nullopt, "10", kTime});
        saved(b, kTakeBack, {kTakeBack8002, "8002", kSale8002, "17", kTime});
        saved(a, kEnrol, {NewChangeKey(), "8003", "王五", "", "-2147483600", ""});
        saved(a, kEnrol, {NewChangeKey(), "8004", "赵六", "", "100", ""});
        saved(a, kChange,
              {kLowestSale8004, "8004", "false", "-2147483648", std::nullopt, "100", kTime});
        saved(a, kEnrol, {NewChangeKey(), "8005", "钱七", "", "2147483647", ""});
    }

    pg::Connection AsCounter(const char* role) const {
        return pg::Connection(role == kCounterA ? counterA_ : counterB_);
    }

    // A query's first value, as the owner.
    std::string Value(const char* sql, const pg::Parameters& parameters = {}) {
        return Answer(owner_, sql, parameters);
    }

    // Everything a change could touch: the entries, and every card's row.
    std::string Books() {
        return Value(
            "SELECT (SELECT count(*) FROM keppora_entry) || ' ' || string_agg(concat_ws(':', "
            "card, listed, name, phone, balance, shown, has_history, placeholder, shop), ',' "
            "ORDER BY card) FROM keppora_member");
    }

    std::string UnbalancedCards() { return Value("SELECT count(*) FROM keppora_check_books()"); }

    TestDatabase database_;
    pg::Connection owner_{database_.conninfo()};
    std::string counterA_;
    std::string counterB_;
};

struct Refusal {
    const char* what;
    const char* call;           // the change's key is $1, the parameters follow
    pg::Parameters parameters;  // after the key
    const char* answer;         // the function's word, or nullptr for an error from the server
    std::optional<std::string> key = NewChangeKey();
};

std::vector<Refusal> Refusals() {
    const std::optional<std::string> none;
    const auto addition = [&](const char* card, const char* points, const char* seen) {
        return pg::Parameters{
            card, "false", points, none, seen ? std::optional<std::string>(seen) : none, kTime};
    };
    const std::string longCard(65, '8');
    std::string wideCard;
    for (int i = 0; i < 33; ++i) {
        wideCard += "卡";  // 66 GBK bytes
    }
    return {
        // The points as typed, read as the program reads them.
        {"points that are a word", kChange, addition("8001", "lots", "155"), "bad_points"},
        {"points in exponent form", kChange, addition("8001", "1e6", "155"), "bad_points"},
        {"points in full-width digits", kChange, addition("8001", "１２", "155"), "bad_points"},
        {"empty points", kChange, addition("8001", "", "155"), "bad_points"},
        {"points above the whole numbers", kChange, addition("8001", "2147483648", "155"),
         "bad_points"},
        {"points below the whole numbers", kChange, addition("8001", "-2147483649", "155"),
         "bad_points"},
        {"no points", kChange, {"8001", "false", none, none, "155", kTime}, "bad_points"},
        {"neither an addition nor a redemption",
         kChange,
         {"8001", none, "5", none, "155", kTime},
         "bad_points"},
        {"a redemption of a negative cost",
         kChange,
         {"8001", "true", "-5", "毛巾", "155", kTime},
         "bad_points"},
        {"no time stamp", kChange, {"8001", "false", "5", none, "155", none}, "bad_points"},
        // Card numbers that could name a path or a file the program keeps, or no file at all.
        {"a card that climbs out of the folder", kChange, addition("../x", "5", ""), "bad_card"},
        {"a card with a slash", kChange, addition("80/01", "5", ""), "bad_card"},
        {"a card with a backslash", kChange, addition("80\\01", "5", ""), "bad_card"},
        {"a card named as the member file", kChange, addition("vip.ini", "5", ""), "bad_card"},
        {"a card named as the member file in capitals", kChange, addition("VIP.INI", "5", ""),
         "bad_card"},
        {"a card whose history would be the ledger", kChange, addition("账目明细", "5", ""),
         "bad_card"},
        {"a card named as the backups' folder", kChange, addition("备份", "5", ""), "bad_card"},
        {"a card named as the journal", kChange, addition(".keppora.journal", "5", ""), "bad_card"},
        {"a card with a blank before", kChange, addition(" 8001", "5", ""), "bad_card"},
        {"a card with a blank after", kChange, addition("8001 ", "5", ""), "bad_card"},
        {"a card with a full-width blank", kChange, addition("　8001", "5", ""), "bad_card"},
        {"a card with a leading dot", kChange, addition(".8001", "5", ""), "bad_card"},
        {"a card with a trailing dot", kChange, addition("8001.", "5", ""), "bad_card"},
        {"a device's name", kChange, addition("Lpt1.txt", "5", ""), "bad_card"},
        {"a card with a tab", kChange, addition("80\t01", "5", ""), "bad_card"},
        {"a card with a line break", kChange, addition("8001\r\n", "5", ""), "bad_card"},
        {"a card over 64 GBK bytes", kChange, addition(longCard.c_str(), "5", ""), "bad_card"},
        {"a card of 33 Chinese characters", kChange, addition(wideCard.c_str(), "5", ""),
         "bad_card"},
        {"a card GBK cannot hold", kChange, addition("8001😀", "5", ""), "bad_card"},
        {"no card", kChange, {none, "false", "5", none, "", kTime}, "bad_card"},
        {"enrolling no card", kEnrol, {none, "王", "", "", ""}, "bad_card"},
        {"taking back on no card", kTakeBack, {none, kSale8001, "155", kTime}, "bad_card"},
        {"enrolling a card that names a path", kEnrol, {"../x", "王", "", "", ""}, "bad_card"},
        {"taking back on a card that names a path",
         kTakeBack,
         {"../x", kSale8001, "155", kTime},
         "bad_card"},
        // Texts a data folder could not hold.
        {"an item GBK cannot hold", kChange, {"8001", "true", "5", "😀", "155", kTime}, "bad_text"},
        {"an item with a yen sign", kChange, {"8001", "true", "5", "¥", "155", kTime}, "bad_text"},
        {"a name GBK cannot hold", kEnrol, {"9001", "😀", "", "", ""}, "bad_text"},
        {"a remark GBK cannot hold", kEnrol, {"9001", "王", "", "", "😀"}, "bad_text"},
        {"no name", kEnrol, {"9001", none, "", "", ""}, "bad_text"},
        {"no phone", kEnrol, {"9001", "王", none, "", ""}, "bad_text"},
        {"no opening points", kEnrol, {"9001", "王", "", none, ""}, "bad_text"},
        {"no remark", kEnrol, {"9001", "王", "", "", none}, "bad_text"},
        {"a name that starts another member in the member file",
         kEnrol,
         {"9001", "王\r\n[9002]\r\n积分=5000", "", "", ""},
         "bad_text"},
        {"a phone with a line break", kEnrol, {"9001", "王", "1\n[999999]", "", ""}, "bad_text"},
        {"opening points that are a word", kEnrol, {"9001", "王", "", "lots", ""}, "bad_points"},
        {"opening points above the whole numbers",
         kEnrol,
         {"9001", "王", "", "2147483648", ""},
         "bad_points"},
        // Totals the books cannot hold.
        {"a redemption beyond the balance",
         kChange,
         {"8001", "true", "156", "毛巾", "155", kTime},
         "short"},
        {"a redemption without the total seen",
         kChange,
         {"8001", "true", "5", "毛巾", none, kTime},
         "no_total_seen"},
        {"a sale past the highest total", kChange, addition("8005", "1", "2147483647"),
         "out_of_range"},
        {"a sale past the lowest total", kChange, addition("8003", "-49", "-2147483600"),
         "out_of_range"},
        {"a redemption on a total below nought",
         kChange,
         {"8004", "true", "0", "毛巾", "-2147483548", kTime},
         "short"},
        {"a sale on a total changed since", kChange, addition("8001", "5", "150"), "changed"},
        {"a sale on a total seen that is a word", kChange, addition("8001", "5", "lots"),
         "changed"},
        {"a sale with no total seen on a card nobody knows", kChange,
         addition("9009", "5", nullptr), "unknown_card"},
        {"a sale on a card nobody knows, seen with points", kChange, addition("9009", "5", "5"),
         "changed"},
        {"enrolling a card taken", kEnrol, {"8001", "王", "", "5", ""}, "taken"},
        // Take-backs of what may not be taken back.
        {"taking back another card's entry",
         kTakeBack,
         {"8001", kSale8002, "155", kTime},
         "no_entry"},
        {"taking back an opening", kTakeBack, {"8001", kOpening8001, "155", kTime}, "no_entry"},
        {"taking back a take-back", kTakeBack, {"8002", kTakeBack8002, "10", kTime}, "no_entry"},
        {"taking back an entry nobody made",
         kTakeBack,
         {"8001", NewChangeKey(), "155", kTime},
         "no_entry"},
        {"taking back no entry", kTakeBack, {"8001", none, "155", kTime}, "no_entry"},
        {"taking back on a card nobody knows",
         kTakeBack,
         {"9001", kSale8001, "155", kTime},
         "no_entry"},
        {"taking back twice", kTakeBack, {"8002", kSale8002, "10", kTime}, "taken_back"},
        {"taking back an entry that is not the card's last",
         kTakeBack,
         {"8001", kSale8001, "155", kTime},
         "not_last"},
        {"taking back without the total seen",
         kTakeBack,
         {"8001", kLaterSale8001, none, kTime},
         "no_total_seen"},
        {"taking back on a total changed since",
         kTakeBack,
         {"8001", kLaterSale8001, "150", kTime},
         "changed"},
        {"taking back a sale of the lowest whole number",
         kTakeBack,
         {"8004", kLowestSale8004, "-2147483548", kTime},
         "out_of_range"},
        // Keys and time stamps. A change sent under a key stored before is answered as that
        // change was, and stores nothing.
        {"a key used for another change", kChange, addition("8002", "999", "10"), "done",
         kSale8001},
        {"an enrolment under another change's key",
         kEnrol,
         {"9001", "王", "", "5", ""},
         "done",
         kOpening8002},
        {"no key", kChange, addition("8001", "5", "155"), nullptr, std::nullopt},
        {"a time stamp before the year 1000",
         kChange,
         {"8001", "false", "5", none, "155", "0999-12-31 23:59:59"},
         nullptr},
        {"a time stamp after the year 9999",
         kChange,
         {"8001", "false", "5", none, "155", "10000-01-01 00:00:00"},
         nullptr},
        {"a time stamp at infinity",
         kChange,
         {"8001", "false", "5", none, "155", "infinity"},
         nullptr},
    };
}

// Each refusal answers its word, or fails on the server, and leaves the books as they were.
TEST_F(BooksAttackTest, counterCallsThatTheBooksCannotHold_areRefusedWithTheirWord_leavingNoRow) {
    pg::Connection counter = AsCounter(kCounterA);
    std::string before = Books();
    for (const Refusal& refusal : Refusals()) {
        pg::Parameters parameters{refusal.key};
        parameters.insert(parameters.end(), refusal.parameters.begin(), refusal.parameters.end());
        const std::string answer = Answer(counter, refusal.call, parameters);
        if (refusal.answer != nullptr) {
            EXPECT_EQ(answer, refusal.answer) << refusal.what;
        } else {
            EXPECT_TRUE(answer.starts_with("error: ")) << refusal.what << ": " << answer;
        }
        EXPECT_EQ(Books(), before) << refusal.what;
        before = Books();  // a case that fails leaves its row out of the next one's
    }
    for (const std::optional<std::string>& card :
         {std::optional<std::string>("../x"), std::optional<std::string>()}) {
        EXPECT_EQ(Answer(counter, "SELECT count(*) FROM keppora_look_up($1)", {card}), "0");
    }
    EXPECT_EQ(Books(), before) << "a look-up of a card that cannot be used starts nothing";
    EXPECT_EQ(UnbalancedCards(), "0");
}

// The card rules, written in the program and on the server, agree at their edges: the length in
// GBK bytes rather than characters, the kept names in capitals or with their suffix, letters that
// only look like a device's name.
TEST_F(BooksAttackTest, cardRulesAtTheirEdges_areTheSameInTheProgramAndOnTheServer) {
    std::string widest;
    for (int i = 0; i < 32; ++i) {
        widest += "卡";  // 64 GBK bytes, 96 in UTF-8
    }
    const std::vector<std::string> cards = {widest,     widest + "8", widest.substr(3) + "88",
                                            "8001　",   "8001.",      "账目明细.TXT",
                                            "VIP.ini",  "备份.txt",   ".keppora.lock",
                                            "ｃｏｎ",   "COM0",       "CONX",
                                            "Com9.x.y", "a\x1f",      "€8001",
                                            "8001¥"};
    for (const std::string& card : cards) {
        EXPECT_EQ(Value("SELECT keppora_card_usable($1)", {card}),
                  CheckCardNumber(card).ok() ? "t" : "f")
            << "[" << card << "]";
    }
}

// Statements a counter might try instead of the functions: every one is refused, and nothing
// changes.
TEST_F(BooksAttackTest, counterStatementsAroundTheFunctions_areRefused) {
    pg::Connection counter = AsCounter(kCounterA);
    const std::string before = Books();
    for (const char* sql : {
             "UPDATE keppora_member SET balance = 1000000",
             "DELETE FROM keppora_member",
             "INSERT INTO keppora_member (card) VALUES ('9001')",
             "TRUNCATE keppora_member",
             "UPDATE keppora_entry SET points = 1000000",
             "DELETE FROM keppora_entry",
             "INSERT INTO keppora_entry (kind, card, points, in_history, in_ledger) "
             "VALUES ('addition', '8001', 1000000, true, true)",
             "TRUNCATE keppora_entry",
             "INSERT INTO keppora_counter_shop VALUES (session_user, '我自己的店')",
             "UPDATE keppora_counter_shop SET shop = '我自己的店'",
             "DELETE FROM keppora_counter_shop",
             "UPDATE keppora_schema SET version = 1",
             "SELECT * FROM keppora_change_key",
             "DELETE FROM keppora_change_key",
             "SELECT hash FROM keppora_password",
             "SELECT nextval('keppora_member_order')",
             "SELECT setval('keppora_member_order', 1)",
             "SELECT keppora_lock_card('8001', true)",
             "SELECT keppora_store_entry(gen_random_uuid(), m, 'addition', 1000000, NULL, NULL, "
             "NULL, now()::timestamp, true) FROM keppora_member m WHERE card = '8001'",
             "SELECT keppora_add_counter(session_user, '我自己的店')",
             "SELECT keppora_shop_of(session_user)",
             "ALTER TABLE keppora_entry DISABLE TRIGGER keppora_entry_stays",
             "CREATE TABLE keppora_counter_shop_too (counter name, shop text)",
             "SET SESSION AUTHORIZATION keppora_test_counter_b",
         }) {
        EXPECT_FALSE(counter.Query(sql).ok()) << sql;
    }
    EXPECT_EQ(Books(), before);

    // What a counter may run at all: the counter's operations, and no function of the books'
    // own making.
    EXPECT_EQ(Value("SELECT string_agg(proname, ' ' ORDER BY proname) FROM pg_proc WHERE proname "
                    "LIKE 'keppora%' AND prorettype <> 'trigger'::regtype AND "
                    "has_function_privilege($1, oid, 'EXECUTE')",
                    {kCounterA}),
              "keppora_add_kept keppora_change_points keppora_check_books "
              "keppora_check_password keppora_enrol keppora_has_password keppora_look_up "
              "keppora_set_first_password keppora_stored_change keppora_take_back");
    EXPECT_EQ(Value("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON "
                    "n.oid = c.relnamespace WHERE n.nspname = 'public' AND "
                    "c.relkind IN ('r', 'S') AND (has_table_privilege($1, c.oid, "
                    "'INSERT, UPDATE, DELETE, TRUNCATE') OR (c.relkind = 'S' AND "
                    "has_sequence_privilege($1, c.oid, 'USAGE, UPDATE')))",
                    {kCounterA}),
              "0");
}

// Each entry names the login role that made it and that role's shop, whatever role the counter
// takes on after logging in; and no counter ends another's session.
TEST_F(BooksAttackTest, aCounterIsRecordedByItsLogin_andCannotEndAnothersSession) {
    pg::Connection a = AsCounter(kCounterA);
    ASSERT_TRUE(a.Query("SET ROLE keppora_counter").ok());
    const std::string key = NewChangeKey();
    ASSERT_EQ(Answer(a, kChange, {key, "8002", "false", "1", std::nullopt, "10", kTime}), "saved");
    EXPECT_EQ(Value("SELECT counter || ' ' || shop FROM keppora_entry WHERE key = $1", {key}),
              std::string(kCounterA) + " 一号店");
    EXPECT_EQ(Value("SELECT string_agg(counter || ' ' || shop, ', ' ORDER BY position) "
                    "FROM keppora_entry WHERE card = '8002'"),
              std::string(kCounterB) + " 二号店, " + kCounterB + " 二号店, " + kCounterB +
                  " 二号店, " + kCounterA + " 一号店");

    pg::Connection b = AsCounter(kCounterB);
    const Result<pg::Rows> own = b.Query("SELECT pg_backend_pid()");
    ASSERT_TRUE(own.ok()) << own.reason();
    for (const char* end :
         {"SELECT pg_terminate_backend($1::integer)", "SELECT pg_cancel_backend($1::integer)"}) {
        EXPECT_FALSE(a.Query(end, {own->Text(0, 0)}).ok()) << end;
    }
    EXPECT_TRUE(b.Query("SELECT 1").ok()) << "B's session goes on";
    EXPECT_EQ(
        Value("SELECT count(*) FROM pg_stat_activity WHERE pid = $1::integer", {own->Text(0, 0)}),
        "1");
}

// A NUL cannot travel in a text parameter: libpq would cut the text there. The program refuses
// it in every text before anything is sent, so nothing cut short is ever stored or compared.
TEST_F(BooksAttackTest, aNulInAnyText_isRefusedBeforeItIsSent) {
    PgStore counter(counterA_);
    ASSERT_TRUE(counter.LookUp("8001").ok());
    const std::string before = Books();
    const std::string nul("\0", 1);
    const DateTime now{2026, 12, 13, 9, 30, 0};
    const Status refusals[] = {
        counter.LookUp("8001" + nul + "9").status(),
        counter.AddPoints({EntryKind::Addition, "8001" + nul, "155", "5", {}, now, NewChangeKey()})
            .status(),
        counter
            .AddPoints(
                {EntryKind::Addition, "8001", "155", "5" + nul + "0", {}, now, NewChangeKey()})
            .status(),
        counter
            .RedeemPoints(
                {EntryKind::Redemption, "8001", "155", "5", "毛" + nul + "巾", now, NewChangeKey()})
            .status(),
        counter.TakeBack({"8001" + nul, kLaterSale8001, "155", now, NewChangeKey()}).status(),
        counter.Enrol({"9001", "王" + nul + "五", "", "", "", NewChangeKey()}).status(),
        counter.Enrol({"9001", "王五", "1" + nul, "", "", NewChangeKey()}).status(),
        counter.Enrol({"9001", "王五", "", "", "老" + nul, NewChangeKey()}).status(),
        counter.SetFirstPassword("店长" + nul + "x"),
    };
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        EXPECT_FALSE(refusals[i].ok()) << i;
    }
    EXPECT_EQ(Books(), before);
    EXPECT_EQ(counter.ReadHistory("8001" + nul).value(), "");
    EXPECT_EQ(Value("SELECT count(*) FROM keppora_password"), "0");
}

// Whatever the database holds, the export writes no file outside its folder: a card the owner
// forced past the table's check is refused before anything is written.
TEST_F(BooksAttackTest, exportOfABookHoldingACardThatNamesAPath_writesNothing) {
    ASSERT_TRUE(
        owner_
            .RunScript("ALTER TABLE keppora_member DROP CONSTRAINT keppora_member_card_check;"
                       "INSERT INTO keppora_member (card, listed, has_history) "
                       "VALUES ('../pwned', 99, true)")
            .ok());
    TempFolder parent;
    const std::string folder = parent.File("shop");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const Result<pg::ExportedFolder> exported = pg::ExportFolder(owner_, folder);
    EXPECT_EQ(exported.kind(), Failure::Refused);
    EXPECT_NE(exported.reason().find("../pwned"), std::string::npos) << exported.reason();
    EXPECT_EQ(parent.Entries(), std::vector<std::string>{"shop"});
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace keppora
