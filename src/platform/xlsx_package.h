#pragma once

// The parts of a workbook (.xlsx) around its sheets: which part is what, how they refer to
// one another, the sheets' names and the cell styles. Each is a whole XML text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keppora {

// The cell styles (the s attribute of a cell) that styles.xml holds, in its order.
enum class XlsxStyle { Plain = 0, Bold = 1, Date = 2, Time = 3 };

// A finished sheet as the workbook lists it: its name and the table its filter covers, from A1
// to the last column and row.
struct XlsxSheetEntry {
    std::string name;
    std::size_t columns = 0;
    std::size_t rows = 0;  // with the heading
};

// A column's letters, from 0: A, B, ... Z, AA.
std::string ColumnLetters(std::size_t column);

// The range the sheet's filter covers: "A1:C3", or "$A$1:$C$3" when `fixed`.
std::string FilterRange(const XlsxSheetEntry& sheet, bool fixed);

// Text as XML element content or attribute value: markup characters as entities, and control
// characters other than tab and line feed (which XML cannot hold, or reads back otherwise) in
// the spreadsheet's own _xHHHH_ form, with an underscore that would start such a form written
// as one too, so it reads back as typed.
void AppendXmlText(std::string& xml, std::string_view utf8);

// The part names of the n-th sheet, from 1.
std::string SheetPartName(std::size_t number);

std::string ContentTypesXml(std::size_t sheets);
std::string PackageRelationshipsXml();
std::string WorkbookXml(const std::vector<XlsxSheetEntry>& sheets);
std::string WorkbookRelationshipsXml(std::size_t sheets);
std::string StylesXml();

}  // namespace keppora
