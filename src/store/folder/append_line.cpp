/*
 * Encodes the line as GBK, then appends it to an existing file; a missing file gives NoFile and
 * nothing is written.
 */
#include "store/folder/append_line.h"

#include "platform/files.h"
#include "platform/text.h"

namespace keppora {

Result<Appended> AppendLine(const std::string& path, std::string_view line) {
    // Encoding comes first, so a line GBK cannot hold is refused before any file is opened.
    const GbkEncoding bytes = EncodeGbk(line);
    if (!bytes.ok()) {
        return CannotStore(bytes);
    }
    File file = OpenFile(path);
    switch (file.state()) {
        case OpenState::Missing:
            return Appended::NoFile;
        case OpenState::Failed:
            return Status::Fail(file.reason());
        case OpenState::Opened:
            break;
    }
    if (Status written = WriteTextLine(file, bytes.bytes); !written.ok()) {
        return written;
    }
    return Appended::Yes;
}

}  // namespace keppora
