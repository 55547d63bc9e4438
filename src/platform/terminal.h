#pragma once

// What the command-line actions print. Our text is UTF-8 throughout, as a terminal on Debian
// expects it; a Windows console is given it as UTF-16, and a pipe or a file there gets UTF-8.

#include <cstdio>
#include <string>
#include <string_view>

namespace keppora {

// Writes the text as it is and flushes it, so that it is seen before the program goes on.
void WriteToTerminal(std::FILE* stream, std::string_view text);

// Tells a failure on standard error, after the program's name; answers the exit code 1.
int FailOnTerminal(const std::string& reason);

}  // namespace keppora
