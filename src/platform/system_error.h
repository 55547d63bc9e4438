#pragma once

// Why a file operation failed, in words a cashier can read. The common reasons get our own
// Chinese text whatever the locale; any other falls back to the system's own.

#include <string>
#include <system_error>

namespace keppora {

// The reason for an errno value.
std::string SystemErrorText(int error);

// The system's own words for an error the program has no text of its own for: strerror on
// POSIX; on Windows, for its own codes, the message the system gives in its language.
std::string SystemOwnErrorText(int error);

// The reason for an error code from the standard library: errno values get the same text as
// above, any other category its own message.
std::string SystemErrorText(const std::error_code& error);

}  // namespace keppora
