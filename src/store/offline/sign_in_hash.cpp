/*
 * Keeps an offline sign-in: a password stored as a scrypt hash under a heading line in
 * kSignInFileName, with the stamp and wrong-try limit that came with it, plus a separate file of
 * the times of wrong passwords. KeepSignIn writes a fresh salt and hash unless the file already
 * holds this password with the same stamp and limits. ReadSignIn and SignInHashMatches read the
 * hash back and refuse one whose cost exceeds the bounds. NoteWrongSignIn, SignInWaitSeconds and
 * ForgetWrongSignIns keep and judge the failures file, dropping times older than the pause on each
 * read.
 */
#include "store/offline/sign_in_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/atomic_write.h"
#include "platform/numbers.h"
#include "platform/system_error.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

// What the first line of the file says: this program's form of it.
constexpr std::string_view kHeading = "keppora-signin 2";

// scrypt's cost: 2^15 rounds of 8 blocks, one lane: 32 MB of memory and about a tenth of a second
// for each guess, on the counter's computer or any other. A kept hash says its own cost; one
// that asks for more than these bounds is not read (a file made to make the check run long).
constexpr int kLogRounds = 15;
constexpr int kBlockSize = 8;
constexpr int kLanes = 1;
constexpr int kMostLogRounds = 18;
constexpr int kMostBlockSize = 16;
constexpr int kMostLanes = 4;
// Handed to EVP_PBE_scrypt as the most memory it may use; a cost needing more makes the derivation
// fail instead of allocating it.
constexpr std::uint64_t kMostMemory = std::uint64_t{1} << 30;
// Each hash kept gets a fresh random salt of this size. A hash read back needs only a non-empty
// salt, but its key must be exactly kKeyBytes.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

// Two lowercase digits per byte, high nibble first: byte 0xA3 becomes "a3". FromHex reverses this.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
    // An odd length, or any digit outside 0-9 and lowercase a-f, makes the text fail to read as
    // hex.
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto digit = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

struct ScryptHash {
    int logRounds = kLogRounds;
    int blockSize = kBlockSize;
    int lanes = kLanes;
    std::string salt;
    std::string key;
};

// "$scrypt$ln=15,r=8,p=1$<salt>$<key>", within the bounds.
std::optional<ScryptHash> ParseHash(const std::string& text) {
    ScryptHash hash;
    char salt[2 * 64 + 1] = {};
    char key[2 * 64 + 1] = {};
    int read = 0;
    // The widths limit each number to two digits (one for lanes) and each hex run to 128
    // characters, which fits the 129-byte buffers. %n records how far scanning got, and it must
    // reach the end of the text, so nothing may follow the key. The count of 5 does not include
    // %n.
    if (std::sscanf(text.c_str(), "$scrypt$ln=%2d,r=%2d,p=%1d$%128[0-9a-f]$%128[0-9a-f]%n",
                    &hash.logRounds, &hash.blockSize, &hash.lanes, salt, key, &read) != 5 ||
        static_cast<std::size_t>(read) != text.size()) {
        return std::nullopt;
    }
    // The cost is checked against the upper bounds before any derivation, so a hash asking for
    // more work is refused without running scrypt.
    if (hash.logRounds < 1 || hash.logRounds > kMostLogRounds || hash.blockSize < 1 ||
        hash.blockSize > kMostBlockSize || hash.lanes < 1 || hash.lanes > kMostLanes) {
        return std::nullopt;
    }
    std::optional<std::string> saltBytes = FromHex(salt);
    std::optional<std::string> keyBytes = FromHex(key);
    if (!saltBytes || !keyBytes || saltBytes->empty() || keyBytes->size() != kKeyBytes) {
        return std::nullopt;
    }
    hash.salt = std::move(*saltBytes);
    hash.key = std::move(*keyBytes);
    return hash;
}

std::string HashText(const ScryptHash& hash) {
    // Uses the same form ParseHash reads, so a hash written here parses back with its own cost.
    return "$scrypt$ln=" + std::to_string(hash.logRounds) + ",r=" + std::to_string(hash.blockSize) +
           ",p=" + std::to_string(hash.lanes) + "$" + Hex(hash.salt) + "$" + Hex(hash.key);
}

// The key scrypt derives from the password with the hash's salt and cost; nothing when it
// cannot.
std::optional<std::string> Derive(std::string_view password, const ScryptHash& hash) {
    // An empty password, or one holding a NUL byte, derives nothing, so it never matches a kept
    // hash.
    if (password.empty() || password.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string key(kKeyBytes, '\0');
    // N is 2^logRounds, which is 32768 at the default cost.
    if (EVP_PBE_scrypt(password.data(), password.size(),
                       reinterpret_cast<const unsigned char*>(hash.salt.data()), hash.salt.size(),
                       std::uint64_t{1} << hash.logRounds,
                       static_cast<std::uint64_t>(hash.blockSize),
                       static_cast<std::uint64_t>(hash.lanes), kMostMemory,
                       reinterpret_cast<unsigned char*>(key.data()), key.size()) != 1) {
        return std::nullopt;
    }
    return key;
}

// The lines of a file, without their ends.
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    // LF ends a line and one CR before it is dropped. Text after the last LF is a line too, but a
    // trailing LF adds no empty line: "a\r\nb\n" gives "a" and "b". A lone "\n" gives one empty
    // line.
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

int Whole(std::string_view text) {
    const ParsedInteger number = ToInteger(text);
    // Anything that is not a whole number counts as 0. A failures-allowed of 0 makes ReadSignIn
    // treat the file as holding no sign-in.
    return number.whole() ? static_cast<int>(number.value) : 0;
}

// The times of the wrong passwords counted, in seconds since 1970, within the pause before `now`.
Result<std::vector<std::int64_t>> RecentFailures(const Folder& folder, const PasswordStamp& limits,
                                                 WallClock::time_point now) {
    const Result<FileContent> content = ReadRegularFile(folder, kSignInFailuresFileName);
    if (!content.ok()) {
        return content.status();
    }
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::vector<std::int64_t> failures;
    for (const std::string_view line : Lines(content->bytes)) {
        const ParsedInteger at = ToInteger(line);
        // A time ahead of the clock (set back since) counts as now.
        if (at.whole() && seconds - std::min<std::int64_t>(at.value, seconds) <
                              std::max(limits.pauseSeconds, 0)) {
            failures.push_back(std::min<std::int64_t>(at.value, seconds));
        }
    }
    std::sort(failures.begin(), failures.end());
    return failures;
}

}  // namespace

Result<SignInRead> ReadSignIn(const Folder& folder) {
    const Result<FileContent> content = ReadRegularFile(folder, kSignInFileName);
    if (!content.ok()) {
        return content.status();
    }
    SignInRead read;
    const std::vector<std::string_view> lines = Lines(content->bytes);
    // An empty file, or one holding only a line end, is returned as a default-constructed read.
    if (lines.empty() || (lines.size() == 1 && lines[0].empty())) {
        return read;
    }
    // A first line other than kHeading marks the file as Older, and the rest of its lines go
    // unread.
    if (lines[0] != kHeading) {
        read.state = SignInRead::State::Older;
        return read;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Each line is a name, a space and a value. Unknown names are passed over, and a repeated
        // name keeps its last value.
        const std::size_t blank = line.find(' ');
        const std::string_view name = line.substr(0, blank);
        const std::string_view value =
            blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        if (name == "hash") {
            read.kept.hash = std::string(value);
        } else if (name == "stamp") {
            read.kept.stamp.stamp = std::string(value);
        } else if (name == "limit") {
            // The limit line holds the failures allowed, then the pause in seconds; a missing
            // pause counts as 0.
            const std::size_t second = value.find(' ');
            read.kept.stamp.failuresAllowed = Whole(value.substr(0, second));
            read.kept.stamp.pauseSeconds =
                second == std::string_view::npos ? 0 : Whole(value.substr(second + 1));
        }
    }
    // A file of this program's that lost its hash, or its limit, is none: nothing signs in by it.
    if (!ParseHash(read.kept.hash) || read.kept.stamp.failuresAllowed <= 0) {
        return SignInRead{};
    }
    read.state = SignInRead::State::Kept;
    return read;
}

bool SignInHashMatches(const std::string& hash, std::string_view typed) {
    const std::optional<ScryptHash> kept = ParseHash(hash);
    if (!kept) {
        return false;
    }
    const std::optional<std::string> key = Derive(typed, *kept);
    // CRYPTO_memcmp takes the same time whichever bytes differ. A hash that does not parse matches
    // no password.
    return key && CRYPTO_memcmp(key->data(), kept->key.data(), kKeyBytes) == 0;
}

Status KeepSignIn(const Folder& folder, std::string_view password, const PasswordStamp& stamp) {
    const Result<SignInRead> kept = ReadSignIn(folder);
    // Nothing is rewritten when the file already holds this password under the same stamp and
    // limits, and checking that costs one scrypt derivation. A failed read, or any difference,
    // leads to a new hash with a new salt.
    if (kept.ok() && kept->state == SignInRead::State::Kept &&
        kept->kept.stamp.stamp == stamp.stamp &&
        kept->kept.stamp.failuresAllowed == stamp.failuresAllowed &&
        kept->kept.stamp.pauseSeconds == stamp.pauseSeconds &&
        SignInHashMatches(kept->kept.hash, password)) {
        return Status::Ok();
    }
    ScryptHash hash;
    hash.salt.assign(kSaltBytes, '\0');
    // The salt comes from OpenSSL's random generator; if it supplies none, nothing is written.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(hash.salt.data()),
                   static_cast<int>(hash.salt.size())) != 1) {
        return Status::Fail("无法生成密码的哈希：系统没有给出随机数");
    }
    const std::optional<std::string> key = Derive(password, hash);
    if (!key) {
        return Status::Fail("无法生成密码的哈希");
    }
    hash.key = *key;
    // Written through ReplaceOwnFile as heading, hash, stamp and limit lines, the form ReadSignIn
    // reads back.
    return ReplaceOwnFile(folder, kSignInFileName,
                          std::string(kHeading) + "\nhash " + HashText(hash) + "\nstamp " +
                              stamp.stamp + "\nlimit " + std::to_string(stamp.failuresAllowed) +
                              " " + std::to_string(stamp.pauseSeconds) + "\n");
}

Status DropSignIn(const Folder& folder) {
    const Result<std::optional<std::uint64_t>> size = RegularFileSize(folder, kSignInFileName);
    // A missing or empty file needs no write. If its size cannot be read, the file is replaced
    // with empty bytes anyway.
    if (size.ok() && (!*size || **size == 0)) {
        return Status::Ok();
    }
    return ReplaceOwnFile(folder, kSignInFileName, "");
}

Result<int> SignInWaitSeconds(const Folder& folder, const PasswordStamp& limits,
                              WallClock::time_point now) {
    const Result<std::vector<std::int64_t>> failures = RecentFailures(folder, limits, now);
    if (!failures.ok()) {
        return failures.status();
    }
    // A failures-allowed below 1 is treated as 1.
    const auto allowed = static_cast<std::size_t>(std::max(limits.failuresAllowed, 1));
    if (failures->size() < allowed) {
        return 0;
    }
    // Checks go on once all but allowed - 1 of them are older than the pause.
    const std::int64_t freed = (*failures)[failures->size() - allowed] + limits.pauseSeconds;
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // With 3 allowed, failures at 100, 120 and 130, a 60 s pause and now at 140, freed is 160 and
    // the wait is 20 s. Once the limit is reached, the result is never below 1.
    return static_cast<int>(std::max<std::int64_t>(1, freed - seconds));
}

Status NoteWrongSignIn(const Folder& folder, const PasswordStamp& limits,
                       WallClock::time_point now) {
    Result<std::vector<std::int64_t>> failures = RecentFailures(folder, limits, now);
    if (!failures.ok()) {
        return failures.status();
    }
    // The new time goes after the others, which RecentFailures has already sorted and pruned. The
    // file is therefore rewritten with only the failures within the pause plus this one.
    failures->push_back(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    std::string bytes;
    for (const std::int64_t at : *failures) {
        bytes += std::to_string(at) + "\n";
    }
    return ReplaceOwnFile(folder, kSignInFailuresFileName, bytes);
}

Status ForgetWrongSignIns(const Folder& folder) {
    const Result<std::optional<std::uint64_t>> size =
        RegularFileSize(folder, kSignInFailuresFileName);
    // As in DropSignIn, only a missing or empty file skips the write.
    if (size.ok() && (!*size || **size == 0)) {
        return Status::Ok();
    }
    return ReplaceOwnFile(folder, kSignInFailuresFileName, "");
}

}  // namespace keppora
