#pragma once

#include <span>
#include <string_view>

namespace keppora::pg {

// The schema's migrations in order: the first makes version 1, and so on. Each is the text of
// a file in migrations/, built into the program.
std::span<const std::string_view> Migrations();

}  // namespace keppora::pg
