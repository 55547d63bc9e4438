#pragma once

#include <string>
#include <string_view>

#include "store/history_file.h"

namespace keppora {

// Appends the line and CR LF to an existing file of the store; a missing file stays missing.
Append AppendLine(const std::string& path, std::string_view line);

}  // namespace keppora
