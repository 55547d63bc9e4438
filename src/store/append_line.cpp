/*
 * Appends one line to a store file that already exists. The text is converted to GBK first, so
 * nothing is opened when a character cannot be stored; then the file is opened, its end found, and
 * the line written there.
 */
#include "store/append_line.h"

#include "platform/files.h"
#include "platform/text.h"

namespace keppora {

Append AppendLine(const std::string& path, std::string_view line) {
    const GbkEncoding bytes = ToBytes(line);
    if (!bytes.ok()) {
        return {false, CannotStore(bytes)};
    }
    File file = OpenFile(path);
    switch (file.state()) {
        case OpenState::Missing:
            return {};
        case OpenState::Failed:
            return {false, Status::Fail(file.reason())};
        case OpenState::Opened:
            break;
    }
    if (Status moved = MoveToFileEnd(file); !moved.ok()) {
        return {false, moved};
    }
    Status written = WriteTextLine(file, bytes.bytes);
    return {written.ok(), written};
}

}  // namespace keppora
