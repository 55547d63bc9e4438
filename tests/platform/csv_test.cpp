#include "platform/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace keppora {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

// One text cell alone in its row, as the file holds it.
std::string Cell(std::string_view text) {
    CsvWriter csv;
    csv.Text(text).EndRow();
    return csv.bytes().substr(kBom.size());
}

TEST(CsvWriterTest, textCells_quotedAndGuardedAsTheyNeed) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        {"", "\r\n"},
        {"张三", "张三\r\n"},
        {"8880001", "8880001\r\n"},
        {"a b", "a b\r\n"},
        // RFC 4180: commas, quotes and line breaks inside quotes, quotes doubled.
        {"王,五", "\"王,五\"\r\n"},
        {"say \"hi\"", "\"say \"\"hi\"\"\"\r\n"},
        {"\"", "\"\"\"\"\r\n"},
        {"two\r\nlines", "\"two\r\nlines\"\r\n"},
        {"line\nfeed", "\"line\nfeed\"\r\n"},
        // Formula starts get an apostrophe, inside the quotes when there are any.
        {"=1+1", "'=1+1\r\n"},
        {"+8613800000000", "'+8613800000000\r\n"},
        {"-5", "'-5\r\n"},
        {"@SUM(A1)", "'@SUM(A1)\r\n"},
        {"\tx", "'\tx\r\n"},
        {"\rx", "\"'\rx\"\r\n"},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"\r\n"},
        // Only the first character counts.
        {"a=b", "a=b\r\n"},
        {" =1", " =1\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cell(c.text), c.written) << "text: " << c.text;
    }
}

TEST(CsvWriterTest, rows_startWithTheByteOrderMark_andEndWithCrLf) {
    CsvWriter csv;
    EXPECT_EQ(csv.bytes(), kBom);
    csv.Text("积分").Text("x,y").EndRow();
    csv.Number(-5).Number(0).Number(2147483648).EndRow();
    csv.EndRow();
    EXPECT_EQ(csv.bytes(), kBom + "积分,\"x,y\"\r\n-5,0,2147483648\r\n\r\n");
}

}  // namespace
}  // namespace keppora
