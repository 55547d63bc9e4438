// The rules the server holds are the program's own: for every card number and every points text,
// the server's answer is the one CheckCardNumber and ToInteger give. Tried on a table of edges and
// on texts made at random from the characters the rules turn on.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"
#include "store/card_number.h"
#include "store/change_checks.h"
#include "store/data_folder.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::TestDatabase;

std::vector<std::string> CardsToTry() {
    std::vector<std::string> cards = {"8880123",
                                      "A-01",
                                      "会员8号",
                                      "1.2",
                                      "..",
                                      "../1",
                                      "a/b",
                                      "a\\b",
                                      " 1",
                                      "1 ",
                                      ".1",
                                      "1.",
                                      "1　",
                                      "　1",
                                      "CON",
                                      "con",
                                      "com1.x",
                                      "LPT9",
                                      "[1]",
                                      "1:2",
                                      "1*",
                                      "1?",
                                      "\"1",
                                      "<1>",
                                      "1|2",
                                      "a\tb",
                                      "\x7f",
                                      "€",
                                      "😀",
                                      "ǹ",
                                      "張三",
                                      "1\r2",
                                      std::string(64, '1'),
                                      std::string(65, '1'),
                                      std::string(32 * 3, 'x'),
                                      "账目明细",
                                      "vip.ini",
                                      "VIP.INI",
                                      "x\xe5",
                                      "\xff"
                                      "1"};
    for (const std::string_view kept : kKeptNames) {
        cards.emplace_back(kept);
    }
    // Random texts over the characters the rules look at.
    const std::vector<std::string> pieces = {"1",  "9",  "a", "Z", ".",  " ", "/", "\\", ":",
                                             "　", "张", "😀", "€", "\t", "-", "+", "0"};
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        std::string card;
        const int length = 1 + static_cast<int>(random() % 6);
        for (int j = 0; j < length; ++j) {
            card += pieces[random() % pieces.size()];
        }
        cards.push_back(card);
    }
    return cards;
}

TEST(PgRulesTest, cardNumbers_theServerAcceptsWhatTheProgramAccepts) {
    TestDatabase database;
    database.InitialisedStore();
    pg::Connection connection(database.conninfo());
    for (const std::string& card : CardsToTry()) {
        const bool program = CheckCardNumber(card).ok();
        const Result<pg::Rows> server =
            connection.Query("SELECT coalesce(keppora_card_usable($1), false)", {card});
        if (!server.ok()) {
            // Bytes that are no UTF-8 never reach the server as text: the program refuses them.
            EXPECT_FALSE(program) << card;
            continue;
        }
        EXPECT_EQ(server->Text(0, 0) == "t", program) << "card \"" << card << "\"";
    }
}

TEST(PgRulesTest, points_theServerReadsThemAsTheProgramDoes) {
    TestDatabase database;
    database.InitialisedStore();
    std::vector<std::string> texts = {"0",           "5",          "-5",          "+5",
                                      " 50 ",        "\t7",        "050",         "0000000000050",
                                      "2147483647",  "2147483648", "-2147483648", "-2147483649",
                                      "99999999999", "",           " ",           "+",
                                      "-",           "1e3",        "1.5",         "５",
                                      "1 2",         "--1",        "+-1",         "0x10",
                                      "1\n"};
    std::mt19937 random(11);
    const std::string alphabet = "0123456789 +-\t.x";
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 13);
        for (int j = 0; j < length; ++j) {
            text += alphabet[random() % alphabet.size()];
        }
        texts.push_back(text);
    }
    pg::Connection connection(database.conninfo());
    for (const std::string& text : texts) {
        const ParsedInteger program = ToInteger(text);
        const Result<pg::Rows> server = connection.Query("SELECT keppora_whole($1)", {text});
        ASSERT_TRUE(server.ok()) << server.reason();
        const std::optional<std::string> read = server->Value(0, 0);
        EXPECT_EQ(read.has_value(), program.whole()) << "\"" << text << "\"";
        if (read && program.whole()) {
            EXPECT_EQ(*read, std::to_string(program.value)) << "\"" << text << "\"";
        }
    }
}

// What a counter may type into the books (a name, a phone, an item, a remark): the server takes
// what the program takes, at the lengths of each box, on a table of edges and on texts made at
// random from characters that are control characters, ones GBK holds in one byte or two, and
// ones it does not hold.
TEST(PgRulesTest, countersTexts_theServerTakesWhatTheProgramTakes) {
    TestDatabase database;
    database.InitialisedStore();
    std::vector<std::string> texts = {"",
                                      "张三",
                                      "13800000000",
                                      "毛巾",
                                      std::string(32, 'a'),
                                      std::string(33, 'a'),
                                      std::string(40, 'a'),
                                      std::string(41, 'a'),
                                      std::string(100, 'a'),
                                      std::string(101, 'a'),
                                      "毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛巾",  // 32 bytes
                                      "毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛巾毛",
                                      "a\r\nb",
                                      "a\nb",
                                      "a\tb",
                                      "\x1b[31m",
                                      "a\x7f",
                                      "€",
                                      "¥",
                                      "😀",
                                      "ǹ"};
    std::mt19937 random(29);
    const std::vector<std::string> pieces = {"a",  "1",    " ",    "张", "€", "\t", "\r",
                                             "\n", "\x01", "\x7f", "😀",  "¥", "。", "．"};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 60);
        for (int j = 0; j < length; ++j) {
            text += pieces[random() % pieces.size()];
        }
        texts.push_back(text);
    }
    pg::Connection connection(database.conninfo());
    for (const std::size_t bytes :
         {kNameBytesAtMost, kPhoneBytesAtMost, kItemBytesAtMost, kRemarkBytesAtMost}) {
        for (const std::string& text : texts) {
            const bool program = FitsTheBooks(text, bytes, "文字").ok();
            const Result<pg::Rows> server = connection.Query(
                "SELECT keppora_text_fits($1, $2::integer)", {text, std::to_string(bytes)});
            ASSERT_TRUE(server.ok()) << server.reason();
            EXPECT_EQ(server->Text(0, 0) == "t", program) << bytes << " \"" << text << "\"";
        }
    }
}

}  // namespace
}  // namespace keppora
