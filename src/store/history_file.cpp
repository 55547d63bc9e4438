/*
 * Reads, creates and appends to a card's history file, found through HistoryPath, once
 * CheckCardNumber accepts the card number. Reading decodes the file's GBK bytes for display.
 * Creating encodes the remark with ToBytes and replaces the whole file. Appending hands the line
 * to AppendLine.
 */
#include "store/history_file.h"

#include "platform/files.h"
#include "platform/text.h"
#include "store/append_line.h"
#include "store/card_number.h"

namespace keppora {

History ReadHistory(const StorePaths& paths, std::string_view card) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        // An unusable card number is reported as unreadable, carrying the check's status, rather
        // than as a missing file.
        return {"", HistoryState::Unreadable, checked};
    }
    WholeFile file = ReadWholeFile(HistoryPath(paths, card));
    switch (file.state) {
        case OpenState::Missing:
            // The default History is empty text, MissingOrEmpty and an ok status.
            return {};
        case OpenState::Failed:
            return {"", HistoryState::Unreadable, Status::Fail(file.reason)};
        case OpenState::Opened:
            break;
    }
    // An opened file of zero bytes counts the same as a missing one.
    if (file.bytes.empty()) {
        return {};
    }
    return {DecodeGbk(file.bytes), HistoryState::Read};
}

Status CreateHistory(const StorePaths& paths, std::string_view card, std::string_view remark) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return checked;
    }
    const GbkEncoding bytes = ToBytes(remark);
    // Text GBK cannot hold is refused before anything is written, so an existing file is left as
    // it was.
    if (!bytes.ok()) {
        return CannotStore(bytes);
    }
    return WriteWholeFile(HistoryPath(paths, card), bytes.bytes);
}

Append AppendHistoryEntry(const StorePaths& paths, std::string_view card, std::string_view line) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return {false, checked};
    }
    return AppendLine(HistoryPath(paths, card), line);
}

}  // namespace keppora
