#include "store/offline/sign_in_hash.h"

#include <crypt.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_write.h"
#include "platform/system_error.h"
#include "store/data_folder.h"

namespace keppora {
namespace {

// The hash of the password with the setting (the method, its cost and the salt) taken from
// `setting`; nothing when it cannot be made.
std::optional<std::string> Hash(std::string_view password, const std::string& setting) {
    if (password.empty() || password.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    crypt_data data{};
    const std::string phrase(password);
    const char* hashed = crypt_rn(phrase.c_str(), setting.c_str(), &data, sizeof data);
    // A failure is NULL, or a text starting with '*' that no setting starts with.
    if (hashed == nullptr || hashed[0] == '*') {
        return std::nullopt;
    }
    return std::string(hashed);
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

Result<std::optional<std::string>> ReadSignInHash(const Folder& folder) {
    const Result<FileContent> content = ReadRegularFile(folder, kSignInFileName);
    if (!content.ok()) {
        return content.status();
    }
    std::string hash = content->bytes;
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) {
        hash.pop_back();
    }
    if (!content->exists || hash.empty()) {
        return std::optional<std::string>();
    }
    return std::optional<std::string>(hash);
}

bool SignInHashMatches(const std::string& hash, std::string_view typed) {
    const std::optional<std::string> again = Hash(typed, hash);
    return again && SameText(*again, hash);
}

Status KeepSignInHash(const Folder& folder, std::string_view password) {
    const Result<std::optional<std::string>> kept = ReadSignInHash(folder);
    if (kept.ok() && *kept && SignInHashMatches(**kept, password)) {
        return Status::Ok();
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // yescrypt at libxcrypt's own cost, salted from the system's random source.
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) {
        return Status::Fail("无法生成密码的哈希：" + SystemErrorText(errno));
    }
    const std::optional<std::string> hash = Hash(password, setting);
    if (!hash) {
        return Status::Fail("无法生成密码的哈希：" + SystemErrorText(errno));
    }
    return ReplaceOwnFile(folder, kSignInFileName, *hash + "\n");
}

}  // namespace keppora
