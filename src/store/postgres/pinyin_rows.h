#pragma once

#include <string>
#include <string_view>

namespace keppora::pg {

// Where migration 007 takes the pinyin readings: the statement that fills keppora_pinyin from the
// program's own table goes in place of this line, so that the server finds names by pinyin as a
// data folder's search does.
inline constexpr std::string_view kPinyinReadingsMark = "-- @pinyin-readings@";

// An INSERT of every character GBK holds that has a reading, with its readings, into
// keppora_pinyin (hanzi, readings).
std::string PinyinReadingsInsert();

}  // namespace keppora::pg
