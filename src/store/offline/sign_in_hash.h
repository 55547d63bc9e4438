#pragma once

// The administrator password as this counter last signed in with it while its server was
// reached, kept as a salted yescrypt hash (libxcrypt) in its own folder (kSignInFileName,
// readable by its owner alone), so that a counter started while the link is down can still
// sign in. Written atomically; replaced when the password changed.

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"

namespace keppora {

// The hash kept, or nothing when this counter never signed in with the server reached.
[[nodiscard]] Result<std::optional<std::string>> ReadSignInHash(const Folder& folder);

// Whether the typed password is the one the hash was made of. The empty password never is.
bool SignInHashMatches(const std::string& hash, std::string_view typed);

// Keeps a new hash of the password, unless the one kept already matches it.
[[nodiscard]] Status KeepSignInHash(const Folder& folder, std::string_view password);

}  // namespace keppora
