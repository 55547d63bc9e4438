#pragma once

// A module of the program's own (a shared library: .so on Linux, .dll on Windows), opened only
// when it is needed and never closed.

#include <string>

#include "platform/status.h"

namespace keppora {

// The file name of a module called `name`: lib<name>.so, or <name>.dll.
std::string ModuleFileName(const std::string& name);

// Loads the module, binding all it needs at once (so a module that lacks a library fails here
// rather than later), and answers the address of `symbol` in it, or nullptr when it has none.
// The system's own words on a failure go to standard error, for the administrator.
[[nodiscard]] Result<void*> LoadModuleSymbol(const std::string& path, const char* symbol);

}  // namespace keppora
