/*
 * Checks that a sheet of exactly kMaxRows one-number rows closes cleanly, while one row more fails
 * the workbook with a reason that states the limit.
 */
#include "platform/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <string>

#include "common/temp_folder.h"

namespace keppora {
namespace {

using testing::TempFolder;
using testing::WrittenTo;

TEST(XlsxWorkbookTest, rowBelowTheSheetsLast_failsTheWorkbook) {
    TempFolder out;
    // Both passes write to the same path and differ only by a single row. The error is read from
    // the status that WrittenTo returns after Close.
    for (const std::size_t rows : {XlsxSheet::kMaxRows, XlsxSheet::kMaxRows + 1}) {
        const Status closed = WrittenTo(out.File("full.xlsx"), [&](FileHandle file) {
            XlsxWorkbook book(file);
            XlsxSheet sheet = book.AddSheet("会员", {"积分"});
            for (std::size_t row = 0; row < rows; ++row) {
                sheet.Number(1);
                sheet.EndRow();
            }
            sheet.Finish("");
            return book.Close();
        });
        if (rows == XlsxSheet::kMaxRows) {
            EXPECT_TRUE(closed.ok()) << closed.reason();
        } else {
            ASSERT_FALSE(closed.ok());
            EXPECT_EQ(closed.reason(), "一张工作表最多只能放 1048576 行");
        }
    }
}

}  // namespace
}  // namespace keppora
