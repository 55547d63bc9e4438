#pragma once

#include "database/database_module.h"
#include "platform/status.h"

namespace keppora::app {

// The database module, opened at the first call, when a database is chosen, and kept open to
// the end: the stores it makes live as long as the program. Found beside the program (as in
// the build tree), else in the folder the package installs it into (/usr/lib/keppora/modules).
// Refused with the reason in Chinese when it is in neither, cannot be loaded or is of another
// build.
[[nodiscard]] Result<const database::Module*> LoadDatabaseModule();

}  // namespace keppora::app
