#pragma once

// Reads a written workbook back as a spreadsheet would: the archive is unpacked with unzip (on
// Windows, which has none, with zip_archive_reader.h), and each cell is taken from the sheet's XML
// with its type, its value (shared strings looked up) and the number format and boldness of its
// style.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#include "common/zip_archive_reader.h"
#endif

namespace keppora::testing {

struct XlsxCell {
    std::string type;    // the t attribute: "" or "n" for a number, "inlineStr" or "s" for text
    std::string value;   // the number as written, or the text
    std::string format;  // the number format's code; empty for General
    bool bold = false;
    bool formula = false;
};

class XlsxReader {
  public:
    explicit XlsxReader(std::string path) : path_(std::move(path)) {}

#ifdef _WIN32
    bool Intact() const {
        return ZipArchiveReader(path_).Intact();
    }

    std::string Part(const std::string& name) const {
        return ZipArchiveReader(path_).Entry(name).value_or("");
    }
#else
    // Whether unzip finds the archive whole.
    bool Intact() const {
        return std::system(("unzip -tqq " + Quoted(path_)).c_str()) == 0;
    }

    // One file of the archive, empty when it is missing.
    std::string Part(const std::string& name) const {
        std::string bytes;
        std::FILE* pipe =
            popen(("unzip -p " + Quoted(path_) + " " + Quoted(name) + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot run unzip";
            return bytes;
        }
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            bytes.append(buffer, got);
        }
        pclose(pipe);
        return bytes;
    }
#endif

    std::vector<std::string> SheetNames() const {
        std::vector<std::string> names;
        for (const auto& match : All(Part("xl/workbook.xml"), R"re(<sheet name="([^"]*)")re")) {
            names.push_back(Unescaped(match[1]));
        }
        return names;
    }

    // The XML of the n-th sheet, from 1.
    std::string Sheet(int number) const {
        return Part("xl/worksheets/sheet" + std::to_string(number) + ".xml");
    }

    // Every cell of the n-th sheet that holds something, by its reference ("B2").
    std::map<std::string, XlsxCell> Cells(int number) const {
        const std::vector<Style> styles = Styles();
        const std::vector<std::string> shared = SharedStrings();
        std::map<std::string, XlsxCell> cells;
        for (const auto& match :
             All(Sheet(number), R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>([\s\S]*?)</c>))re")) {
            XlsxCell cell;
            const std::string attributes = match[2];
            const std::string inside = match[3];
            cell.type = Attribute(attributes, "t");
            const std::string style = Attribute(attributes, "s");
            if (!style.empty() && std::stoul(style) < styles.size()) {
                cell.format = styles[std::stoul(style)].format;
                cell.bold = styles[std::stoul(style)].bold;
            }
            cell.formula = inside.find("<f") != std::string::npos;
            std::smatch found;
            if (cell.type == "inlineStr" &&
                std::regex_search(inside, found, std::regex(R"re(<t[^>]*>([\s\S]*?)</t>)re"))) {
                cell.value = Unescaped(found[1]);
            } else if (std::regex_search(inside, found, std::regex(R"re(<v>([^<]*)</v>)re"))) {
                cell.value = found[1];
                if (cell.type == "s" && std::stoul(cell.value) < shared.size()) {
                    cell.value = shared[std::stoul(cell.value)];
                }
            }
            cells[match[1]] = cell;
        }
        return cells;
    }

  private:
    struct Style {
        std::string format;
        bool bold = false;
    };

    static std::string Quoted(const std::string& text) {
        std::string quoted = "'";
        for (const char c : text) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }

    // The groups of every match, the whole match first.
    static std::vector<std::vector<std::string>> All(const std::string& text, const char* pattern) {
        std::vector<std::vector<std::string>> matches;
        const std::regex expression(pattern);
        for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
             match != std::sregex_iterator(); ++match) {
            std::vector<std::string> groups;
            for (const auto& group : *match) {
                groups.push_back(group.str());
            }
            matches.push_back(std::move(groups));
        }
        return matches;
    }

    static std::string Attribute(const std::string& attributes, const std::string& name) {
        std::smatch found;
        const std::regex pattern("(?:^|\\s)" + name + "=\"([^\"]*)\"");
        return std::regex_search(attributes, found, pattern) ? std::string(found[1]) : "";
    }

    static std::string Unescaped(const std::string& xml) {
        static const std::pair<const char*, const char*> kEntities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        std::string text = xml;
        for (const auto& [entity, character] : kEntities) {
            for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
                text.replace(at, std::string(entity).size(), character);
            }
        }
        return text;
    }

    std::vector<std::string> SharedStrings() const {
        std::vector<std::string> strings;
        for (const auto& match :
             All(Part("xl/sharedStrings.xml"), R"re(<si><t[^>]*>([\s\S]*?)</t></si>)re")) {
            strings.push_back(Unescaped(match[1]));
        }
        return strings;
    }

    // The cell styles (cellXfs) in order, with their number format and font.
    std::vector<Style> Styles() const {
        const std::string xml = Part("xl/styles.xml");
        std::map<std::string, std::string> formats;
        for (const auto& match :
             All(xml, R"re(<numFmt numFmtId="([0-9]+)" formatCode="([^"]*)")re")) {
            formats[match[1]] = Unescaped(match[2]);
        }
        std::vector<bool> boldFonts;
        std::smatch section;
        if (std::regex_search(xml, section, std::regex(R"re(<fonts[^>]*>([\s\S]*?)</fonts>)re"))) {
            for (const auto& font : All(section[1], R"re(<font>([\s\S]*?)</font>)re")) {
                boldFonts.push_back(std::string(font[1]).find("<b/>") != std::string::npos);
            }
        }
        std::vector<Style> styles;
        if (std::regex_search(xml, section,
                              std::regex(R"re(<cellXfs[^>]*>([\s\S]*?)</cellXfs>)re"))) {
            for (const auto& xf : All(section[1], R"re(<xf ([^>]*?)/?>)re")) {
                const std::string attributes = xf[1];
                const std::string font = Attribute(attributes, "fontId");
                Style style;
                style.format = formats[Attribute(attributes, "numFmtId")];
                style.bold = !font.empty() && std::stoul(font) < boldFonts.size() &&
                             boldFonts[std::stoul(font)];
                styles.push_back(style);
            }
        }
        return styles;
    }

    std::string path_;
};

}  // namespace keppora::testing
