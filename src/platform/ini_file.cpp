#include "platform/ini_file.h"

#include "platform/atomic_write.h"
#include "platform/files.h"
#include "platform/ini_document.h"
#include "platform/text.h"

namespace keppora {

std::string ReadIniItemBytes(const std::string& path, std::string_view section,
                             std::string_view key) {
    const GbkEncoding sectionBytes = EncodeGbk(section);
    const GbkEncoding keyBytes = EncodeGbk(key);
    if (!sectionBytes.ok() || !keyBytes.ok()) {
        return {};  // a name GBK cannot hold cannot be in the file
    }
    const WholeFile file = ReadWholeFile(path);
    if (file.state != OpenState::Opened) {
        return {};
    }
    return FindIniValue(file.bytes, sectionBytes.bytes, keyBytes.bytes).value_or(std::string());
}

std::string ReadIniItem(const std::string& path, std::string_view section, std::string_view key) {
    return DecodeGbk(ReadIniItemBytes(path, section, key));
}

Status WriteIniItem(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
    const GbkEncoding sectionBytes = EncodeGbk(section);
    const GbkEncoding keyBytes = EncodeGbk(key);
    const GbkEncoding valueBytes = EncodeGbk(value);
    for (const GbkEncoding* encoded : {&sectionBytes, &keyBytes, &valueBytes}) {
        if (!encoded->ok()) {
            return CannotStore(*encoded);
        }
    }
    const Status check = CheckIniItem(sectionBytes.bytes, keyBytes.bytes, valueBytes.bytes);
    if (!check.ok()) {
        return check;
    }

    const WholeFile file = ReadWholeFile(path);
    if (file.state == OpenState::Failed) {
        return Status::Fail(file.reason);  // never replace a file we could not read
    }
    const std::optional<std::string> updated =
        SetIniValue(file.bytes, sectionBytes.bytes, keyBytes.bytes, valueBytes.bytes);
    if (!updated) {
        return Status::Ok();  // already stored: the file is left alone
    }
    return ReplaceFileAtomically(path, *updated);
}

}  // namespace keppora
