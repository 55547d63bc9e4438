#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

enum class Appended { Yes, NoFile };

// Appends the line and CR LF to an existing file of the store, as one whole line flushed to
// disk, or not at all. A missing file stays missing: nothing is written, and that is no
// failure.
Result<Appended> AppendLine(const std::string& path, std::string_view line);

}  // namespace keppora
