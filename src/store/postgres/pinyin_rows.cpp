/*
 * Builds one SQL INSERT statement that fills keppora_pinyin with the pinyin readings of GBK
 * characters. It walks every two-byte code from the table's first lead and trail bytes up to 0xFE
 * and asks the program's own table for that code's readings. It then decodes the code to the
 * database's text and gathers the readings under the decoded character. The map yields one row per
 * character, in byte order of its decoded text, each row with an array literal of that character's
 * distinct readings.
 */
#include "store/postgres/pinyin_rows.h"

#include <map>
#include <set>

#include "platform/text.h"
#include "store/pinyin_readings.h"
#include "store/pinyin_table.h"

namespace keppora::pg {

std::string PinyinReadingsInsert() {
    // By the character as the database holds it: two codes that decode alike share one row.
    std::map<std::string, std::set<std::string>> readingsOf;
    for (unsigned lead = pinyin_table::kFirstLead; lead <= 0xFE; ++lead) {
        for (unsigned trail = pinyin_table::kFirstTrail; trail <= 0xFE; ++trail) {
            const PinyinReadings readings =
                ReadingsOfGbk(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (readings.empty()) {
                continue;
            }
            const char code[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string hanzi = DecodeGbk(std::string_view(code, 2));
            // A single quote in the decoded text would end the SQL string literal it is written
            // into, so such codes are left out along with those that decode to that byte sequence.
            if (hanzi.find("\xEF\xBF\xBD") != std::string::npos ||
                hanzi.find('\'') != std::string::npos) {
                continue;  // no character of its own
            }
            // The set keeps each reading once when two codes of one character list the same
            // reading.
            for (std::size_t r = 0; r < readings.size(); ++r) {
                readingsOf[hanzi].emplace(readings[r]);
            }
        }
    }
    std::string sql = "INSERT INTO keppora_pinyin (hanzi, readings) VALUES\n";
    bool first = true;
    for (const auto& [hanzi, readings] : readingsOf) {
        sql += first ? "('" : ",\n('";
        first = false;
        sql += hanzi + "', '{";
        bool firstReading = true;
        for (const std::string& reading : readings) {
            // Readings go into the '{...}' array literal joined by commas, with no quotes of their
            // own.
            sql += (firstReading ? "" : ",") + reading;
            firstReading = false;
        }
        sql += "}')";
    }
    return sql + ";\n";
}

}  // namespace keppora::pg
