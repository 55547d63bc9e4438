/*
 * Builds the fixed XML parts of an XLSX package as strings: the content-type list, the package and
 * workbook relationships, the workbook, and the styles. The parts agree by number. Sheet N is part
 * xl/worksheets/sheetN.xml, with relationship rIdN and sheetId N, and styles takes rId sheets+1.
 * So ContentTypesXml, WorkbookXml and WorkbookRelationshipsXml must be given the same sheet count.
 * AppendXmlText escapes user text for element and attribute content, and ColumnLetters and
 * FilterRange give the A1-style reference of each sheet's filter.
 */
#include "platform/xlsx_package.h"

#include <cctype>

namespace keppora {
namespace {

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// This is a shared prefix; each part appends its own suffix to it to form the full content type.
constexpr std::string_view kContentType = "application/vnd.openxmlformats-";

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether "_xHHHH_" starts here, which a spreadsheet would read as an escaped character.
bool StartsEscapeForm(std::string_view text) {
    // The check needs all seven characters, so "_x0041_" matches while "_x41_" and a trailing
    // "_x004" do not.
    return text.size() >= 7 && text[0] == '_' && text[1] == 'x' && IsHexDigit(text[2]) &&
           IsHexDigit(text[3]) && IsHexDigit(text[4]) && IsHexDigit(text[5]) && text[6] == '_';
}

// The output always has four hex digits, with the leading "00" fixed because one byte fills only
// two. For example, CR (0x0D) becomes "_x000D_".
void AppendEscapeForm(std::string& xml, unsigned char character) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    xml += "_x00";
    xml += kHex[character >> 4];
    xml += kHex[character & 0xF];
    xml += '_';
}

// The id becomes "rId" followed by the number, and the type is appended after the namespace and a
// slash. The target is inserted without any escaping.
std::string Relationship(std::size_t id, std::string_view type, const std::string& target) {
    return "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" +
           std::string(kRelationshipsNamespace) + "/" + std::string(type) + "\" Target=\"" +
           target + "\"/>";
}

}  // namespace

std::string ColumnLetters(std::size_t column) {
    std::string letters;
    // This is bijective base 26, with no zero digit. Column 0 gives rest 1 and so "A". Column 25
    // gives rest 26, which is "Z" and then stops. Column 27 gives rest 28: first 'B', then rest 1
    // prepends 'A', giving "AB".
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    }
    return letters;
}

// For example, 3 columns and 10 rows with fixed set give "$A$1:$C$10". Without fixed they give
// "A1:C10".
std::string FilterRange(const XlsxSheetEntry& sheet, bool fixed) {
    const std::string dollar = fixed ? "$" : "";
    return dollar + "A" + dollar + "1:" + dollar + ColumnLetters(sheet.columns - 1) + dollar +
           std::to_string(sheet.rows);
}

void AppendXmlText(std::string& xml, std::string_view utf8) {
    // The loop works byte by byte. Multi-byte UTF-8 sequences pass through unchanged, because all
    // of their bytes are 0x80 or above.
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        switch (c) {
            case '&':
                xml += "&amp;";
                break;
            case '<':
                xml += "&lt;";
                break;
            case '>':
                xml += "&gt;";
                break;
            case '"':
                xml += "&quot;";
                break;
            case '_':
                // A literal "_x0041_" in the text would be read back as 'A'. Its underscore is
                // therefore written as _x005F_, giving "_x005F_x0041_", which reads back as the
                // original text.
                if (StartsEscapeForm(utf8.substr(at))) {
                    xml += "_x005F_";
                } else {
                    xml += c;
                }
                break;
            default:
                // A reader turns CR into LF, as XML does with line ends: CR is escaped too.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    // Tab and LF stay as they are. Any other byte below 0x20 becomes an escape
                    // form, so 0x01 is written as "_x0001_".
                    AppendEscapeForm(xml, static_cast<unsigned char>(c));
                } else {
                    xml += c;
                }
        }
    }
}

// The number is 1-based, matching the rId and sheetId that the other parts give the same sheet.
std::string SheetPartName(std::size_t number) {
    return "xl/worksheets/sheet" + std::to_string(number) + ".xml";
}

std::string ContentTypesXml(std::size_t sheets) {
    const std::string type(kContentType);
    std::string xml(kXmlDeclaration);
    xml +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"" +
        type +
        "package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
        type + "officedocument.spreadsheetml.sheet.main+xml\"/>";
    // There is one override per sheet. With zero sheets, only the workbook and styles overrides
    // remain.
    for (std::size_t number = 1; number <= sheets; ++number) {
        xml += "<Override PartName=\"/" + SheetPartName(number) + "\" ContentType=\"" + type +
               "officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    xml += "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + type +
           "officedocument.spreadsheetml.styles+xml\"/></Types>";
    return xml;
}

std::string PackageRelationshipsXml() {
    return std::string(kXmlDeclaration) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           Relationship(1, "officeDocument", "xl/workbook.xml") + "</Relationships>";
}

std::string WorkbookXml(const std::vector<XlsxSheetEntry>& sheets) {
    std::string xml(kXmlDeclaration);
    xml += "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
           std::string(kRelationshipsNamespace) +
           "\"><bookViews><workbookView/></bookViews><sheets>";
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        xml += "<sheet name=\"";
        // The sheetId and r:id share the 1-based number, which must match the rId that
        // WorkbookRelationshipsXml gives that sheet.
        AppendXmlText(xml, sheets[index].name);
        const std::string number = std::to_string(index + 1);
        xml += "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
    }
    xml += "</sheets><definedNames>";
    // The range each sheet's filter covers, as spreadsheets name it for themselves.
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        // localSheetId is the 0-based index, unlike the 1-based sheetId written above.
        xml += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" +
               std::to_string(index) + "\" hidden=\"1\">'";
        std::string quoted;
        // Inside the quoted sheet reference an apostrophe is doubled, so Bob's becomes
        // 'Bob''s'!$A$1:$C$10. XML escaping runs afterwards, on the already doubled text.
        for (const char c : sheets[index].name) {
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        }
        AppendXmlText(xml, quoted);
        xml += "'!" + FilterRange(sheets[index], true);
        xml += "</definedName>";
    }
    xml += "</definedNames></workbook>";
    return xml;
}

std::string WorkbookRelationshipsXml(std::size_t sheets) {
    std::string xml(kXmlDeclaration);
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t number = 1; number <= sheets; ++number) {
        xml +=
            Relationship(number, "worksheet", "worksheets/sheet" + std::to_string(number) + ".xml");
    }
    // The styles relationship takes the first id after the sheets, so with 3 sheets it is rId4 and
    // rId1 to rId3 stay with the sheets.
    xml += Relationship(sheets + 1, "styles", "styles.xml") + "</Relationships>";
    return xml;
}

// The cellXfs indices are 0 plain, 1 bold, 2 number format 164 and 3 number format 165. Custom
// formats start at 164, above the built-in format ids.
std::string StylesXml() {
    // Fonts: 0 plain, 1 bold. Cell styles in XlsxStyle's order.
    return std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + std::string(kMainNamespace) +
           "\">"
           "<numFmts count=\"2\">"
           "<numFmt numFmtId=\"164\" "
           "formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"h:mm:ss\"/>"
           "</numFmts>"
           "<fonts count=\"2\">"
           "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "</fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
           "</borders>"
           "<cellStyleXfs count=\"1\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"4\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
           "</cellStyles></styleSheet>";
}

}  // namespace keppora
