#pragma once

// What a counter keeps to sign in while its server is out of reach, in its own folder and
// readable by its owner alone (kSignInFileName): a salted scrypt hash of the administrator
// password as at its last sign-in with the server reached (OpenSSL's EVP_PBE_scrypt), the
// server's stamp of the password then, which changes whenever the password does, and the
// server's limit on wrong passwords. Written atomically; replaced when the password changed,
// dropped as soon as the server's stamp says it did.
//
// The wrong passwords typed while the server is out of reach are counted as the server counts
// them, in a file of the same folder (kSignInFailuresFileName), so that a restart does not give
// a guesser a fresh count.
//
// A hash kept by an older Keppora (yescrypt, libxcrypt's) is not read: it is replaced at the
// next sign-in with the server reached, and until then the counter cannot sign in offline.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"
#include "store/store.h"

namespace keppora {

struct KeptSignIn {
    std::string hash;     // $scrypt$ln=15,r=8,p=1$<salt in hex>$<key in hex>
    PasswordStamp stamp;  // the server's, when the hash was kept
};

struct SignInRead {
    enum class State {
        None,   // never signed in with the server reached, or dropped since
        Older,  // kept by an older Keppora, in a form this one does not read
        Kept,
    };
    State state = State::None;
    KeptSignIn kept;  // when Kept
};

[[nodiscard]] Result<SignInRead> ReadSignIn(const Folder& folder);

// Whether the typed password is the one the hash was made of. The empty password never is, nor
// is any against a hash that does not read.
bool SignInHashMatches(const std::string& hash, std::string_view typed);

// Keeps a new hash of the password with the server's stamp, unless the one kept already matches
// both.
[[nodiscard]] Status KeepSignIn(const Folder& folder, std::string_view password,
                                const PasswordStamp& stamp);

// Forgets the hash kept: the password has changed on the server.
[[nodiscard]] Status DropSignIn(const Folder& folder);

using WallClock = std::chrono::system_clock;

// The seconds until a password may be checked here again, as the server would have it: 0 while
// fewer than stamp.failuresAllowed wrong ones were typed here within stamp.pauseSeconds.
[[nodiscard]] Result<int> SignInWaitSeconds(const Folder& folder, const PasswordStamp& limits,
                                            WallClock::time_point now);

// Counts a wrong password typed here at `now`.
[[nodiscard]] Status NoteWrongSignIn(const Folder& folder, const PasswordStamp& limits,
                                     WallClock::time_point now);

// Forgets the wrong passwords counted here: the server took a right one.
[[nodiscard]] Status ForgetWrongSignIns(const Folder& folder);

}  // namespace keppora
