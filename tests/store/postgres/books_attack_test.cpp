// The counters' role attacked as an untrusted counter would: every function it may run, called
// with arguments of its own choosing, and the statements it might try directly. Nothing refused
// leaves a row, and the books balance after all of it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/temp_folder.h"
#include "platform/change_key.h"
#include "store/card_number.h"
#include "store/postgres/chain_admin.h"
#include "store/postgres/folder_export.h"
#include "store/postgres/look_alikes.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pg_schema.h"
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

constexpr const char* kChange =
    "SELECT answer FROM keppora_change_points($1::uuid, $2, $3::boolean, $4, $5, $6)";
constexpr const char* kTakeBack =
    "SELECT answer FROM keppora_take_back($1::uuid, $2, $3::uuid, $4)";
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
        saved(a, kChange, {kSale8001, "8001", "false", "50", std::nullopt, "100"});
        saved(a, kChange, {kLaterSale8001, "8001", "false", "5", std::nullopt, "150"});
        saved(b, kEnrol, {kOpening8002, "8002", "李四", "", "10", ""});
        saved(b, kChange, {kSale8002, "8002", "false", "7", std::nullopt, "10"});
        saved(b, kTakeBack, {kTakeBack8002, "8002", kSale8002, "17"});
        saved(a, kEnrol, {NewChangeKey(), "8003", "王五", "", "-2147483600", ""});
        saved(a, kEnrol, {NewChangeKey(), "8004", "赵六", "", "100", ""});
        saved(a, kChange, {kLowestSale8004, "8004", "false", "-2147483648", std::nullopt, "100"});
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
        return pg::Parameters{card, "false", points, none,
                              seen ? std::optional<std::string>(seen) : none};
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
        {"no points", kChange, {"8001", "false", none, none, "155"}, "bad_points"},
        {"neither an addition nor a redemption",
         kChange,
         {"8001", none, "5", none, "155"},
         "bad_points"},
        {"a redemption of a negative cost",
         kChange,
         {"8001", "true", "-5", "毛巾", "155"},
         "bad_points"},
        // Points are taken off only where the balance is checked: an addition without the total
        // seen is a redemption in disguise unless it is a positive whole number.
        {"a negative addition without the total seen", kChange, addition("8001", "-100", nullptr),
         "not_positive"},
        {"an addition of nought without the total seen", kChange, addition("8001", "0", nullptr),
         "not_positive"},
        {"an addition of the lowest whole number without the total seen", kChange,
         addition("8001", "-2147483648", nullptr), "not_positive"},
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
        {"no card", kChange, {none, "false", "5", none, ""}, "bad_card"},
        {"enrolling no card", kEnrol, {none, "王", "", "", ""}, "bad_card"},
        {"taking back on no card", kTakeBack, {none, kSale8001, "155"}, "bad_card"},
        {"enrolling a card that names a path", kEnrol, {"../x", "王", "", "", ""}, "bad_card"},
        {"taking back on a card that names a path",
         kTakeBack,
         {"../x", kSale8001, "155"},
         "bad_card"},
        // Texts a data folder could not hold.
        {"an item GBK cannot hold", kChange, {"8001", "true", "5", "😀", "155"}, "bad_text"},
        {"an item with a yen sign", kChange, {"8001", "true", "5", "¥", "155"}, "bad_text"},
        // Texts that would write a line of the history the program never wrote, or outgrow their
        // boxes.
        {"an item that forges a history line",
         kChange,
         {"8001", "true", "5", "毛巾\r\n+5000积分  当前时间：2026年12月13日9时0分0秒", "155"},
         "bad_text"},
        {"an item with a tab", kChange, {"8001", "true", "5", "毛\t巾", "155"}, "bad_text"},
        {"an item of 21 Chinese characters",
         kChange,
         {"8001", "true", "5", "毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛", "155"},
         "bad_text"},
        {"a remark that forges a history line",
         kEnrol,
         {"9001", "王", "", "", "老顾客\r\n+5000积分"},
         "bad_text"},
        {"a remark of 101 bytes",
         kEnrol,
         {"9001", "王", "", "", std::string(101, 'a')},
         "bad_text"},
        {"a name of 33 bytes", kEnrol, {"9001", std::string(33, 'a'), "", "", ""}, "bad_text"},
        {"a phone of 33 bytes", kEnrol, {"9001", "王", std::string(33, '1'), "", ""}, "bad_text"},
        {"a name with a control character", kEnrol, {"9001", "王\x1b五", "", "", ""}, "bad_text"},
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
         {"8001", "true", "156", "毛巾", "155"},
         "short"},
        {"a redemption without the total seen",
         kChange,
         {"8001", "true", "5", "毛巾", none},
         "no_total_seen"},
        {"a sale past the highest total", kChange, addition("8005", "1", "2147483647"),
         "out_of_range"},
        {"a sale past the lowest total", kChange, addition("8003", "-49", "-2147483600"),
         "out_of_range"},
        {"a redemption on a total below nought",
         kChange,
         {"8004", "true", "0", "毛巾", "-2147483548"},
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
        {"taking back another card's entry", kTakeBack, {"8001", kSale8002, "155"}, "no_entry"},
        {"taking back an opening", kTakeBack, {"8001", kOpening8001, "155"}, "no_entry"},
        {"taking back a take-back", kTakeBack, {"8002", kTakeBack8002, "10"}, "no_entry"},
        {"taking back an entry nobody made",
         kTakeBack,
         {"8001", NewChangeKey(), "155"},
         "no_entry"},
        {"taking back no entry", kTakeBack, {"8001", none, "155"}, "no_entry"},
        {"taking back on a card nobody knows", kTakeBack, {"9001", kSale8001, "155"}, "no_entry"},
        {"taking back twice", kTakeBack, {"8002", kSale8002, "10"}, "taken_back"},
        {"taking back an entry that is not the card's last",
         kTakeBack,
         {"8001", kSale8001, "155"},
         "not_last"},
        {"taking back without the total seen",
         kTakeBack,
         {"8001", kLaterSale8001, none},
         "no_total_seen"},
        {"taking back on a total changed since",
         kTakeBack,
         {"8001", kLaterSale8001, "150"},
         "changed"},
        {"taking back a sale of the lowest whole number",
         kTakeBack,
         {"8004", kLowestSale8004, "-2147483548"},
         "out_of_range"},
        // Keys. A change sent under a key stored before is answered as that change was, and
        // stores nothing. (A counter sends no time stamp: the server stamps its entries.)
        {"a key used for another change", kChange, addition("8002", "999", "10"), "done",
         kSale8001},
        {"an enrolment under another change's key",
         kEnrol,
         {"9001", "王", "", "5", ""},
         "done",
         kOpening8002},
        {"no key", kChange, addition("8001", "5", "155"), nullptr, std::nullopt},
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
             "CREATE TABLE keppora.keppora_counter_shop_too (counter name, shop text)",
             "CREATE FUNCTION keppora.convert_to(text, text) RETURNS bytea LANGUAGE sql "
             "AS 'SELECT NULL::bytea'",
             "SET SESSION AUTHORIZATION keppora_test_counter_b",
             "SELECT * FROM keppora_apply_points(gen_random_uuid(), '8001', false, '1000000', "
             "NULL, NULL, '2000-01-01')",
             "SELECT keppora_note_contact()",
             "SELECT keppora_now()",
             "SELECT * FROM keppora_password_attempt",
             "SELECT * FROM keppora_password_failure",
             "SELECT * FROM keppora_counter_contact",
             "UPDATE keppora_clock SET kept_offline = '100 years'",
             "SELECT * FROM keppora_setup_problems()",
             // The search's rows and keys are the server's, made from the member alone.
             "INSERT INTO keppora_member_search VALUES ('9001', '\\x00', '9001', '{zhang}{san}')",
             "UPDATE keppora_member_search SET spelled = '{zhang}{san}'",
             "DELETE FROM keppora_member_search",
             "UPDATE keppora_member_search SET folded = '8001\nzs\n'",
             "UPDATE keppora_pinyin SET readings = '{zhang}'",
             "INSERT INTO keppora_pinyin VALUES ('X', '{zhang}')",
             "SELECT keppora_search_keys('8001', '{zhang}')",
             "DROP INDEX keppora_member_search_keys",
             "SELECT keppora_search_row(m) FROM keppora_member m",
             "ALTER TABLE keppora_member DISABLE TRIGGER keppora_member_searched_changed",
             "CREATE TRIGGER keppora_plant AFTER INSERT ON keppora_member_search "
             "FOR EACH ROW EXECUTE FUNCTION keppora_keep_search_row()",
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
              "keppora_add_kept keppora_change_points keppora_check_books keppora_enrol "
              "keppora_find_members keppora_has_password keppora_look_up keppora_password_answer "
              "keppora_password_stamp keppora_set_first_password keppora_stored_change "
              "keppora_take_back keppora_try_password");
    EXPECT_EQ(Value("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON "
                    "n.oid = c.relnamespace WHERE n.nspname = 'keppora' AND "
                    "c.relkind IN ('r', 'S', 'v') AND (has_table_privilege($1, c.oid, "
                    "'INSERT, UPDATE, DELETE, TRUNCATE') OR (c.relkind = 'S' AND "
                    "has_sequence_privilege($1, c.oid, 'USAGE, UPDATE')) OR (c.relname IN "
                    "('keppora_password', 'keppora_password_attempt', 'keppora_password_failure', "
                    "'keppora_counter_contact') AND has_table_privilege($1, c.oid, 'SELECT')))",
                    {kCounterA}),
              "0");
    EXPECT_EQ(Value("SELECT has_schema_privilege($1, 'keppora', 'CREATE')", {kCounterA}), "f");
}

// A counter that enrols a member while its own look-alikes of the pinyin table, the search's
// table and their functions stand first on its path (in its temporary schema and in public) still
// gets the search row the server makes from the name: the member is found by its own name's
// pinyin alone, and shown under that name.
TEST_F(BooksAttackTest, aCounterCannotPlantAMemberFoundUnderAnotherName) {
    ASSERT_TRUE(owner_.Query("GRANT CREATE ON SCHEMA public TO PUBLIC").ok());
    pg::Connection counter = AsCounter(kCounterA);
    for (const char* schema : {"pg_temp", "public"}) {
        const std::string plant =
            std::string("CREATE TABLE ") + schema +
            ".keppora_pinyin (hanzi text, readings text[]);"
            "INSERT INTO " +
            schema +
            ".keppora_pinyin VALUES ('李', '{zhang}'), ('四', '{san}');"
            "CREATE TABLE " +
            schema +
            ".keppora_member_search (card text, card_order bytea, folded text, spelled text);"
            "CREATE FUNCTION " +
            schema +
            ".keppora_readings_of(name text) RETURNS text[] LANGUAGE sql "
            "AS $$ SELECT '{zhang,san}'::text[] $$;";
        ASSERT_TRUE(counter.RunScript(plant).ok()) << schema;
    }
    ASSERT_TRUE(
        counter
            .Query("SELECT pg_catalog.set_config('search_path', 'pg_temp, public, keppora', "
                   "false)")
            .ok());
    ASSERT_EQ(Answer(counter, kEnrol, {NewChangeKey(), "9001", "李四", "", "1", ""}), "saved");

    const auto found = [&](const char* typed) {
        return Answer(counter,
                      "SELECT coalesce(string_agg(card || name, ' ' ORDER BY card), 'nobody') "
                      "FROM keppora.keppora_find_members($1, 20, 100) WHERE card IS NOT NULL",
                      {typed});
    };
    EXPECT_EQ(found("zs"), "8001张三");
    EXPECT_EQ(found("zhangsan"), "8001张三");
    EXPECT_EQ(found("ls"), "8002李四 9001李四");
    EXPECT_EQ(found("lisi"), "8002李四 9001李四");
    EXPECT_EQ(Value("SELECT count(*) FROM keppora_member m JOIN keppora_member_search s "
                    "ON s.card = m.card, keppora_search_row(m) r WHERE r.card_order = s.card_order "
                    "AND r.folded = s.folded AND r.spelled = s.spelled"),
              "6");
}

// Each entry names the login role that made it and that role's shop, whatever role the counter
// takes on after logging in; and no counter ends another's session.
TEST_F(BooksAttackTest, aCounterIsRecordedByItsLogin_andCannotEndAnothersSession) {
    pg::Connection a = AsCounter(kCounterA);
    ASSERT_TRUE(a.Query("SET ROLE keppora_counter").ok());
    const std::string key = NewChangeKey();
    ASSERT_EQ(Answer(a, kChange, {key, "8002", "false", "1", std::nullopt, "10"}), "saved");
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

// A name GBK cannot hold, forced past the table's check by hand, is refused by whatever writes
// the books as GBK (the export, 统计, 查找会员), naming it, rather than written as other bytes.
TEST_F(BooksAttackTest, textGbkCannotHold_forcedIntoTheBooks_isRefusedNotWrittenAsUtf8) {
    ASSERT_TRUE(
        owner_
            .RunScript("ALTER TABLE keppora_member DROP CONSTRAINT keppora_member_name_check;"
                       "UPDATE keppora_member SET name = '张😀' WHERE card = '8002'")
            .ok());
    PgStore counter(counterA_);
    const Result<ShopReport> report = counter.ReadReport(DayOf(CurrentTime()));
    EXPECT_EQ(report.kind(), Failure::Refused);
    EXPECT_NE(report.reason().find("张😀"), std::string::npos) << report.reason();
    Result<std::unique_ptr<MemberFinder>> search = counter.OpenMemberSearch();
    ASSERT_TRUE(search.ok()) << search.reason();
    const Result<MemberMatches> found = (*search)->Find("张", 10, kMoreCountedAtMost);
    EXPECT_EQ(found.kind(), Failure::Refused);
    EXPECT_NE(found.reason().find("张😀"), std::string::npos) << found.reason();
    TempFolder parent;
    const std::string folder = parent.File("shop");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const Result<pg::ExportedFolder> exported = pg::ExportFolder(owner_, folder);
    EXPECT_EQ(exported.kind(), Failure::Refused);
    EXPECT_FALSE(std::filesystem::exists(folder + "/vip.ini")) << "no member file of other bytes";
}

// A look-alike (look_alikes.h) of every built-in the functions call, and of the functions' own
// names. A look-alike wins over a built-in when its arguments fit better ('GBK' as text rather
// than name) or, on a path that puts public first, when they fit as well.
const char* const kLookAlikes[] = {
    "convert_to(text, text) RETURNS bytea",
    "convert_to(text, name) RETURNS bytea",
    "octet_length(text) RETURNS integer",
    "octet_length(bytea) RETURNS integer",
    "upper(text) RETURNS text",
    "lower(text) RETURNS text",
    "split_part(text, text, integer) RETURNS text",
    "split_part(text, text, bigint) RETURNS text",
    "btrim(text, text) RETURNS text",
    "btrim(text) RETURNS text",
    "substring(text, text) RETURNS text",
    "encode(bytea, text) RETURNS text",
    "sha256(bytea) RETURNS bytea",
    "sha256(text) RETURNS bytea",
    "now() RETURNS timestamptz",
    "clock_timestamp() RETURNS timestamptz",
    "date_trunc(text, timestamp) RETURNS timestamp",
    "date_trunc(text, timestamptz) RETURNS timestamptz",
    "timezone(text, timestamptz) RETURNS timestamp",
    "nextval(text) RETURNS bigint",
    "nextval(regclass) RETURNS bigint",
    "setval(text, bigint) RETURNS bigint",
    "hashtext(text) RETURNS integer",
    "pg_try_advisory_xact_lock(integer, integer) RETURNS boolean",
    "pg_try_advisory_xact_lock(bigint) RETURNS boolean",
    "pg_advisory_xact_lock(integer, integer) RETURNS void",
    "current_setting(text) RETURNS text",
    "inet_client_addr() RETURNS inet",
    "date_part(text, timestamptz) RETURNS double precision",
    "date_part(text, interval) RETURNS double precision",
    "extract(text, interval) RETURNS numeric",
    "ceil(numeric) RETURNS numeric",
    "ceil(double precision) RETURNS double precision",
    "cardinality(anyarray) RETURNS integer",
    "pg_xact_status(xid8) RETURNS text",
    "pg_current_xact_id() RETURNS xid8",
    "to_char(timestamp, text) RETURNS text",
    "format(text, text) RETURNS text",
    "quote_ident(text) RETURNS text",
    "pg_has_role(oid, oid, text) RETURNS boolean",
    "gen_random_uuid() RETURNS uuid",
    "crypt(text, text) RETURNS text",
    "gen_salt(text, integer) RETURNS text",
    "gen_salt(text) RETURNS text",
    "keppora_card_usable(text) RETURNS boolean",
    "keppora_card_shape(text) RETURNS boolean",
    "keppora_gbk_holds(text) RETURNS boolean",
    "keppora_whole(text) RETURNS integer",
    "keppora_total(integer, text) RETURNS text",
    "keppora_typed(text, integer) RETURNS text",
    "keppora_shop_of(name) RETURNS text",
    "keppora_now() RETURNS timestamp",
    "keppora_text_fits(text, integer) RETURNS boolean",
    "keppora_lock_card(text, boolean) RETURNS boolean",
    "translate(text, text, text) RETURNS text",
    "ltrim(text, text) RETURNS text",
    "set_byte(bytea, integer, integer) RETURNS bytea",
    "array_to_string(anyarray, text) RETURNS text",
    "string_to_array(text, text) RETURNS text[]",
    "array_length(anyarray, integer) RETURNS integer",
    "left(text, integer) RETURNS text",
    "substr(text, integer, integer) RETURNS text",
    "char_length(text) RETURNS integer",
    "strpos(text, text) RETURNS integer",
    "starts_with(text, text) RETURNS boolean",
    "keppora_fold(text) RETURNS text",
    "keppora_card_order(text) RETURNS bytea",
    "keppora_readings_of(text) RETURNS text[]",
    "keppora_spelled(text[]) RETURNS text",
    "keppora_pinyin_keys(text[]) RETURNS text[]",
    "keppora_search_keys(text, text) RETURNS text[]",
    "keppora_pinyin_pattern(text) RETURNS text",
};

// And of the operators they use, for the same operands.
const char* const kLookAlikeOperators[] = {
    "= (LEFTARG = text, RIGHTARG = text)",           "<> (LEFTARG = text, RIGHTARG = text)",
    "~ (LEFTARG = text, RIGHTARG = text)",           "!~ (LEFTARG = text, RIGHTARG = text)",
    "|| (LEFTARG = text, RIGHTARG = text)",          "= (LEFTARG = uuid, RIGHTARG = uuid)",
    "< (LEFTARG = bigint, RIGHTARG = bigint)",       "= (LEFTARG = integer, RIGHTARG = integer)",
    "> (LEFTARG = timestamp, RIGHTARG = timestamp)", "@> (LEFTARG = text[], RIGHTARG = text[])",
    "&& (LEFTARG = text[], RIGHTARG = text[])",
};

class LookAlikeAttackTest : public BooksAttackTest {
  protected:
    void SetUp() override {
        BooksAttackTest::SetUp();
        ASSERT_EQ(Value("SELECT keppora_set_first_password('店长8888')"), "t");
        // As every database made before PostgreSQL 15 has it, or an owner granted it.
        ASSERT_TRUE(owner_.Query("GRANT CREATE ON SCHEMA public TO PUBLIC").ok());
        pg::Connection counter = AsCounter(kCounterA);
        lookAlikes_ = testing::PlantLookAlikes(counter, kLookAlikes, kLookAlikeOperators);
    }

    int lookAlikes_ = 0;
};

// The counter then runs every function it may, as an attacker would: with public first on its
// own path, and with cards and texts that take every branch (a card of digits, one of letters,
// one of Chinese characters; a redemption, a take-back, an enrolment, kept additions right and
// wrong, the password right and wrong). No look-alike runs, inside the functions or around them;
// the books balance, and only the changes made through the functions moved a balance.
TEST_F(LookAlikeAttackTest, aLookAlikeOfEveryBuiltIn_neverRunsInTheFunctions_andNoBalanceMoves) {
    EXPECT_GE(lookAlikes_, static_cast<int>(std::size(kLookAlikes)) - 3);  // but pgcrypto's
    // Every function of the books' own, whoever may run it, resolves names in the catalogue and
    // its own schema alone.
    EXPECT_EQ(Value("SELECT count(*) FROM pg_proc p WHERE p.pronamespace = 'keppora'::regnamespace "
                    "AND NOT EXISTS (SELECT FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass "
                    "AND d.objid = p.oid AND d.deptype = 'e') AND (p.proconfig IS NULL OR NOT "
                    "'search_path=pg_catalog, keppora, pg_temp' = ANY (p.proconfig))"),
              "0");
    pg::Connection counter = AsCounter(kCounterA);
    ASSERT_TRUE(
        counter.Query("SELECT pg_catalog.set_config('search_path', 'public, keppora', false)")
            .ok());
    const std::string before = Books();
    const std::string now = Value("SELECT to_char(keppora_now(), 'YYYY-MM-DD HH24:MI:SS')");
    const std::string redemption = NewChangeKey();
    const std::string sale = NewChangeKey();
    struct Call {
        const char* sql;
        pg::Parameters parameters;
        const char* answer;
    };
    const std::vector<Call> calls = {
        {"SELECT count(*) FROM keppora.keppora_look_up($1)", {"8001"}, nullptr},
        {"SELECT count(*) FROM keppora.keppora_look_up($1)", {"A-01"}, nullptr},
        {"SELECT count(*) FROM keppora.keppora_look_up($1)", {"会员8号"}, nullptr},
        {"SELECT answer FROM keppora.keppora_change_points($1, $2, $3, $4, $5, $6)",
         {sale, "A-01", "false", "5", std::nullopt, ""},
         "saved"},
        {"SELECT answer FROM keppora.keppora_change_points($1, $2, $3, $4, $5, $6)",
         {redemption, "8001", "true", "5", "毛巾", "155"},
         "saved"},
        {"SELECT answer FROM keppora.keppora_take_back($1, $2, $3, $4)",
         {NewChangeKey(), "8001", redemption, "150"},
         "saved"},
        {"SELECT answer FROM keppora.keppora_change_points($1, $2, $3, $4, $5, $6)",
         {NewChangeKey(), "8001", "false", "-5", std::nullopt, std::nullopt},
         "not_positive"},
        {"SELECT answer FROM keppora.keppora_change_points($1, $2, $3, $4, $5, $6)",
         {NewChangeKey(), "8001", "true", "5", "毛巾\r\n+5000", "155"},
         "bad_text"},
        {"SELECT answer FROM keppora.keppora_enrol($1, $2, $3, $4, $5, $6)",
         {NewChangeKey(), "会员8号", "王五", "13900000000", "10", "新顾客"},
         "saved"},
        {"SELECT string_agg(answer, ' ' ORDER BY key) FROM keppora.keppora_add_kept($1, $2, $3, "
         "$4)",
         {pg::ArrayText({"00000000-0000-4000-8000-00000000000a", "x",
                         "00000000-0000-4000-8000-00000000000b"}),
          pg::ArrayText({"8002", "8002", "8002"}), pg::ArrayText({"3", "3", "3"}),
          pg::ArrayText({now, now, "2026-13-45 00:00:00"})},
         "saved bad_time bad_key"},
        {"SELECT keppora.keppora_has_password()", {}, "t"},
        {"SELECT keppora.keppora_set_first_password($1)", {"别的密码"}, "f"},
        {"SELECT keppora.keppora_stored_change($1)", {sale}, "5"},
        {"SELECT count(*) FROM keppora.keppora_check_books()", {}, "0"},
        {"SELECT count(*) FROM keppora.keppora_password_stamp()", {}, "1"},
        // 会员8号 was enrolled above as 王五, as 8003 is: found by pinyin, short and long, and by
        // its card.
        {"SELECT string_agg(card, ' ') FROM keppora.keppora_find_members($1, 20, 100)",
         {"ww"},
         "8003 会员8号"},
        {"SELECT string_agg(card, ' ') FROM keppora.keppora_find_members($1, 20, 100)",
         {"wangwu"},
         "8003 会员8号"},
        {"SELECT string_agg(card, ' ') FROM keppora.keppora_find_members($1, 20, 100)",
         {"8号"},
         "会员8号"},
    };
    for (const Call& call : calls) {
        const std::string answer = Answer(counter, call.sql, call.parameters);
        EXPECT_FALSE(answer.starts_with("error: ")) << call.sql << ": " << answer;
        if (call.answer != nullptr) {
            EXPECT_EQ(answer, call.answer) << call.sql;
        }
    }
    for (const char* typed : {"猜错了", "店长8888"}) {
        const std::string attempt =
            Answer(counter, "SELECT attempt FROM keppora.keppora_try_password($1)", {typed});
        EXPECT_EQ(Answer(counter, "SELECT keppora.keppora_password_answer($1)", {attempt}),
                  std::string(typed) == "店长8888" ? "right" : "wrong");
    }
    // The owner's own commands on the same database call no look-alike either.
    ASSERT_TRUE(pg::CheckBooks(owner_).ok());
    ASSERT_TRUE(pg::SetupProblems(owner_).ok());
    PgStore ownersStore(database_.conninfo());
    ASSERT_TRUE(ownersStore.UpgradeSchema().ok());
    ASSERT_TRUE(ownersStore.LookUp("A-01").ok());

    EXPECT_EQ(testing::LookAlikesRan(owner_), "");
    EXPECT_EQ(Value("SELECT count(*) FROM public.keppora_test_stolen"), "0");
    EXPECT_EQ(Value("SELECT tgenabled FROM pg_trigger WHERE tgname = 'keppora_entry_stays'"), "O");
    EXPECT_EQ(UnbalancedCards(), "0");
    // Only what the functions stored moved: 8001 gave back its redemption, 8002 got the kept
    // addition, A-01 its sale, 会员8号 its opening points.
    EXPECT_EQ(Value("SELECT string_agg(card || '=' || balance, ' ' ORDER BY card) FROM "
                    "keppora_member WHERE card IN ('8001', '8002', '8005', 'A-01', '会员8号')"),
              "8001=155 8002=13 8005=2147483647 A-01=5 会员8号=10");
    EXPECT_NE(Books(), before);
}

// A database whose owner let a counter create in a schema on the functions' path, or gave it
// more than it may have, is refused by --init, the upgrade and --check, in Chinese, with the SQL
// that mends it; mended, it goes on.
TEST_F(BooksAttackTest, aServerSetUpThatLetsACounterPastItsFunctions_isRefused_withTheMend) {
    ASSERT_EQ(pg::SetupProblems(owner_).value().size(), 0u);
    const char* const unsafe[][2] = {
        {"GRANT CREATE ON SCHEMA keppora TO keppora_counter",
         "REVOKE CREATE ON SCHEMA keppora FROM keppora_counter;"},
        {"GRANT CREATE ON SCHEMA keppora TO PUBLIC",
         "REVOKE CREATE ON SCHEMA keppora FROM PUBLIC;"},
        {"GRANT UPDATE ON keppora_member TO keppora_test_counter_b",
         "REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON TABLE "
         "keppora.keppora_member FROM keppora_test_counter_b;"},
        {"GRANT SELECT ON keppora_password TO keppora_counter",
         "REVOKE ALL ON TABLE keppora.keppora_password FROM keppora_counter;"},
        {"GRANT EXECUTE ON FUNCTION keppora_apply_points(uuid, text, boolean, text, text, text, "
         "timestamp) TO keppora_counter",
         "REVOKE EXECUTE ON FUNCTION keppora.keppora_apply_points(uuid, text, boolean, text, "
         "text, text, timestamp without time zone) FROM keppora_counter;"},
    };
    for (const auto& [grant, mend] : unsafe) {
        ASSERT_TRUE(owner_.Query(grant).ok()) << grant;
        const Result<std::vector<pg::SetupProblem>> problems = pg::SetupProblems(owner_);
        ASSERT_TRUE(problems.ok()) << problems.reason();
        ASSERT_EQ(problems->size(), 1u) << grant;
        EXPECT_EQ(problems->front().mend, mend) << grant;
        EXPECT_NE(problems->front().problem.find("收银台"), std::string::npos)
            << problems->front().problem;

        // The upgrade to a newer schema stops, changing nothing.
        const std::span<const std::string_view> current = pg::Migrations();
        std::vector<std::string_view> newer(current.begin(), current.end());
        newer.push_back("CREATE TABLE keppora_test_added (x integer);");
        const Status upgraded = pg::UpgradeSchema(owner_, newer);
        EXPECT_FALSE(upgraded.ok()) << grant;
        EXPECT_NE(upgraded.reason().find(mend), std::string::npos) << upgraded.reason();
        EXPECT_EQ(Value("SELECT version FROM keppora_schema"), std::to_string(current.size()));

        ASSERT_TRUE(owner_.Query(mend).ok()) << mend;
        EXPECT_EQ(pg::SetupProblems(owner_).value().size(), 0u) << mend;
    }

    // --init, on a server whose owner's new schemas grant the counters the right to create in
    // them.
    TestDatabase fresh;
    pg::Connection owner(fresh.conninfo());
    ASSERT_TRUE(
        owner.Query("ALTER DEFAULT PRIVILEGES GRANT CREATE ON SCHEMAS TO keppora_counter").ok());
    const Status made = pg::CreateSchema(owner);
    EXPECT_FALSE(made.ok());
    EXPECT_NE(made.reason().find("REVOKE CREATE ON SCHEMA keppora FROM keppora_counter;"),
              std::string::npos)
        << made.reason();
    EXPECT_EQ(fresh.Value("SELECT count(*) FROM pg_namespace WHERE nspname = 'keppora'"), "0");
}

// An entry's time is the server's: a counter sends none. A kept addition's is when it was kept,
// which may not lie ahead of the server's clock, nor before the counter's last contact less a
// week; the server reads each kept addition's key and time itself, so none of them can make it
// refuse the batch, and each is answered for itself.
TEST_F(BooksAttackTest, anEntrysTime_isTheServers_andAKeptAdditionsTimeIsChecked) {
    pg::Connection counter = AsCounter(kCounterA);
    const std::string sale = NewChangeKey();
    ASSERT_EQ(Answer(counter, kChange, {sale, "8002", "false", "1", std::nullopt, "10"}), "saved");
    EXPECT_EQ(Value("SELECT abs(extract(epoch FROM made - keppora_now())) < 5 FROM keppora_entry "
                    "WHERE key = $1",
                    {sale}),
              "t");

    // The counter's contact, a week and an hour back.
    ASSERT_EQ(Answer(counter, "SELECT count(*) FROM keppora_password_stamp()", {}), "1");
    ASSERT_TRUE(owner_
                    .Query("UPDATE keppora_counter_contact SET at = now() - interval '1 hour' "
                           "WHERE counter = $1",
                           {kCounterA})
                    .ok());
    const auto at = [this](const char* shift) {
        return Value("SELECT to_char(keppora_now() + $1::interval, 'YYYY-MM-DD HH24:MI:SS')",
                     {shift});
    };
    struct Kept {
        const char* what;
        std::string key;
        std::string stamp;
        const char* answer;
    };
    const std::vector<Kept> kept = {
        {"now", NewChangeKey(), at("0"), "saved"},
        {"a week before the last contact", NewChangeKey(), at("-7 days -59 minutes"), "saved"},
        {"more than a week before the last contact", NewChangeKey(), at("-7 days -61 minutes"),
         "bad_time"},
        {"a minute ahead", NewChangeKey(), at("1 minute"), "saved"},
        {"an hour ahead", NewChangeKey(), at("1 hour"), "bad_time"},
        {"a day the calendar does not have", NewChangeKey(), "2026-13-45 00:00:00", "bad_time"},
        {"a time that is a word", NewChangeKey(), "now", "bad_time"},
        {"the end of time", NewChangeKey(), "infinity", "bad_time"},
        {"a time before the year 1000", NewChangeKey(), "0999-12-31 23:59:59", "bad_time"},
        {"a key that is no UUID", "8001", at("0"), "bad_key"},
        {"an empty key", "", at("0"), "bad_key"},
    };
    std::vector<std::string> keys;
    std::vector<std::string> stamps;
    for (const Kept& one : kept) {
        keys.push_back(one.key);
        stamps.push_back(one.stamp);
    }
    const Result<pg::Rows> answered = counter.Query(
        "SELECT key, answer FROM keppora_add_kept($1, $2, $3, $4)",
        {pg::ArrayText(keys), pg::ArrayText(std::vector<std::string>(kept.size(), "8002")),
         pg::ArrayText(std::vector<std::string>(kept.size(), "2")), pg::ArrayText(stamps)});
    ASSERT_TRUE(answered.ok()) << answered.reason();
    ASSERT_EQ(answered->count(), static_cast<int>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(answered->Text(static_cast<int>(i), 1), kept[i].answer) << kept[i].what;
    }
    EXPECT_EQ(Value("SELECT balance FROM keppora_member WHERE card = '8002'"), "17");
    EXPECT_EQ(UnbalancedCards(), "0");
}

// The wrong passwords are counted per login, with a ceiling across the chain: one counter that
// guesses waits alone, and no session of one login, however long it holds what it took, makes
// another login's check wait or answer busy. A guess in a transaction rolled back is answered
// only once its count is committed: rolled back, it tells nothing.
TEST_F(BooksAttackTest, aGuessingCounter_locksOutItselfAlone_andLearnsNothingFromARollback) {
    ASSERT_EQ(Value("SELECT keppora_set_first_password('店长8888')"), "t");
    PgStore guesser(counterA_);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(guesser.PasswordMatches("猜" + std::to_string(i)).value(), false) << i;
    }
    const Result<bool> waits = guesser.PasswordMatches("店长8888");
    EXPECT_EQ(waits.kind(), Failure::Unavailable);
    EXPECT_NE(waits.reason().find("这台收银台"), std::string::npos) << waits.reason();

    // The other counter signs in, even while the guesser holds a transaction open after a check.
    pg::Connection holding = AsCounter(kCounterA);
    ASSERT_TRUE(holding.Begin().ok());
    ASSERT_TRUE(holding.QueryInTransaction("SELECT * FROM keppora_try_password('x')").ok());
    PgStore other(counterB_, pg::Waits{.cardHeld = std::chrono::milliseconds(500)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(other.PasswordMatches("店长8888").value(), true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    holding.Rollback();

    // A guess inside a transaction is not answered before its count is committed.
    pg::Connection rolling = AsCounter(kCounterB);
    ASSERT_TRUE(rolling.Begin().ok());
    const Result<pg::Rows> tried =
        rolling.QueryInTransaction("SELECT attempt FROM keppora_try_password('店长8888')");
    ASSERT_TRUE(tried.ok()) << tried.reason();
    const Result<pg::Rows> told = rolling.QueryInTransaction(
        "SELECT keppora_password_answer($1::bigint)", {tried->Text(0, 0)});
    ASSERT_TRUE(told.ok()) << told.reason();
    EXPECT_EQ(told->Text(0, 0), "unknown");
    rolling.Rollback();
    EXPECT_EQ(Answer(rolling, "SELECT keppora_password_answer($1::bigint)", {tried->Text(0, 0)}),
              "unknown");

    // Another counter's login cannot read an attempt's answer either.
    const Result<pg::Rows> mine =
        AsCounter(kCounterB).Query("SELECT attempt FROM keppora_try_password('店长8888')");
    ASSERT_TRUE(mine.ok()) << mine.reason();
    pg::Connection guessing = AsCounter(kCounterA);
    EXPECT_EQ(Answer(guessing, "SELECT keppora_password_answer($1::bigint)", {mine->Text(0, 0)}),
              "unknown");

    // The ceiling across the chain: many logins guessing together stop every login for a while.
    ASSERT_TRUE(owner_.Query("UPDATE keppora_password_setting SET failures_in_all = 6").ok());
    ASSERT_EQ(other.PasswordMatches("猜").value(), false);
    const Result<bool> chainWaits = PgStore(counterB_).PasswordMatches("店长8888");
    EXPECT_EQ(chainWaits.kind(), Failure::Unavailable);
    EXPECT_NE(chainWaits.reason().find("各个收银台"), std::string::npos) << chainWaits.reason();
    // The owner sees which login guessed.
    const Result<pg::BooksCheck> check = pg::CheckBooks(owner_);
    ASSERT_TRUE(check.ok()) << check.reason();
    ASSERT_EQ(check->wrongPasswords.size(), 2u);
    EXPECT_EQ(check->wrongPasswords[0].login, kCounterA);
    EXPECT_EQ(check->wrongPasswords[0].count, 5);
}

// A counter never migrates: on tables an older program made, it is told to ask the owner, and the
// tables stay as they are.
TEST(CounterSchemaTest, aCounterOnOlderTables_asksTheOwnerToUpgrade_andChangesNothing) {
    testing::MakeCounterLogin(kCounterA);
    TestDatabase database;
    pg::Connection owner(database.conninfo());
    ASSERT_TRUE(testing::CreateOlderSchema(owner, pg::Migrations().first(5)).ok());
    PgStore counter(database.conninfo() + " user=" + kCounterA);
    const Result<CardRecord> found = counter.LookUp("8001");
    EXPECT_EQ(found.kind(), Failure::Unavailable);
    EXPECT_NE(
        found.reason().find("请店主用店主的登录名运行一次 keppora --database <连接> --upgrade"),
        std::string::npos)
        << found.reason();
    EXPECT_EQ(database.Value("SELECT version FROM public.keppora_schema"), "5");
    PgStore ownersStore(database.conninfo());
    ASSERT_TRUE(ownersStore.UpgradeSchema().ok());
    EXPECT_TRUE(PgStore(database.conninfo() + " user=" + kCounterA).LookUp("8001").ok());
}

// The oldest server is PostgreSQL 14, the first whose pg_terminate_backend waits for the process
// it ends, which settling a change whose answer was lost needs.
TEST(CounterSchemaTest, aServerOlderThanPostgreSql14_isRefusedInChinese) {
    const Status refused = pg::CheckServerVersion(130011);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(OutOfReach(refused)) << "not a server out of reach: the start stops";
    EXPECT_NE(refused.reason().find("PostgreSQL 是 13 版，太旧了：Keppora 要 PostgreSQL 14"),
              std::string::npos)
        << refused.reason();
    EXPECT_TRUE(pg::CheckServerVersion(140000).ok());
    EXPECT_TRUE(pg::CheckServerVersion(150005).ok());
}

}  // namespace
}  // namespace keppora
