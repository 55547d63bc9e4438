/*
 * Checks the XLSX text and naming helpers. AppendXmlText escapes markup characters and writes
 * control characters and literal _xHHHH_ patterns in the escaped form that readers undo.
 * ColumnLetters, FilterRange and WorkbookXml name columns and filter ranges in A1 style.
 */
#include "platform/xlsx_package.h"

#include <gtest/gtest.h>

#include <string>

namespace keppora {
namespace {

struct XmlTextCase {
    const char* text;
    const char* xml;
};

class XmlTextTest : public ::testing::TestWithParam<XmlTextCase> {};

TEST_P(XmlTextTest, readsBackAsTyped) {
    std::string xml;
    // AppendXmlText appends to the string it is given, so starting empty makes the result exactly
    // the escaped text. Only a complete _x-four-hex-digits-_ pattern gets its underscore escaped.
    // Shorter or non-hex forms pass through unchanged.
    AppendXmlText(xml, GetParam().text);
    EXPECT_EQ(xml, GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTextTest,
    ::testing::Values(XmlTextCase{"张三", "张三"},
                      XmlTextCase{"<王&\"五\">", "&lt;王&amp;&quot;五&quot;&gt;"},
                      XmlTextCase{"a\tb\r\nc", "a\tb_x000D_\nc"},  // XML reads CR as LF
                      XmlTextCase{"a\x01z\x1F", "a_x0001_z_x001F_"},
                      XmlTextCase{"_x0041_", "_x005F_x0041_"},  // else read back as "A"
                      XmlTextCase{"_x004_ _xyz_ a_b", "_x004_ _xyz_ a_b"}));

TEST(XlsxPackageTest, columnsAndFilterRanges_areNamedAsSpreadsheetsDo) {
    EXPECT_EQ(ColumnLetters(0), "A");
    EXPECT_EQ(ColumnLetters(25), "Z");
    EXPECT_EQ(ColumnLetters(26), "AA");
    EXPECT_EQ(ColumnLetters(51), "AZ");
    EXPECT_EQ(ColumnLetters(52), "BA");
    EXPECT_EQ(ColumnLetters(16383), "XFD");  // the last a sheet has

    // A column count of 3 gives last column C, the same as ColumnLetters(2), and the row count is
    // the last row. The absolute form appears in the workbook's defined name, after the sheet name
    // in single quotes.
    const XlsxSheetEntry ledger{"账目 (2)", 3, 1048576};
    EXPECT_EQ(FilterRange(ledger, false), "A1:C1048576");
    EXPECT_EQ(FilterRange(ledger, true), "$A$1:$C$1048576");
    EXPECT_NE(WorkbookXml({ledger}).find("'账目 (2)'!$A$1:$C$1048576</definedName>"),
              std::string::npos);
}

}  // namespace
}  // namespace keppora
