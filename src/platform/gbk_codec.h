#pragma once

// The system's converter between UTF-8 and GBK (code page 936): glibc's iconv on Linux,
// MultiByteToWideChar and WideCharToMultiByte on Windows. Only text.cpp calls it; everything
// else goes through text.h, which makes the two agree where they may differ.

#include <cstddef>
#include <string>
#include <string_view>

namespace keppora {

// Converts as much of the UTF-8 as it can, appending GBK to `out`, and answers how many bytes of
// `utf8` it took: fewer than all when it stopped at a character GBK lacks, or at invalid UTF-8.
std::size_t AppendGbkOf(std::string_view utf8, std::string& out);

// Converts as much of the GBK as it can, appending UTF-8 to `out`, and answers how many bytes it
// took: fewer than all when it stopped at a character the code page leaves unassigned. `gbk`
// holds only whole characters: ASCII, 0x80 and pairs of a lead and a trail byte.
std::size_t AppendUtf8OfGbk(std::string_view gbk, std::string& out);

}  // namespace keppora
