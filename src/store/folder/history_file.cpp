/*
 * Reads and writes a card's history file, checking the card number before any path is built from
 * it and converting between the file's GBK bytes and UTF-8 text.
 */
#include "store/folder/history_file.h"

#include "platform/atomic_write.h"
#include "platform/files.h"
#include "platform/text.h"
#include "store/card_number.h"

namespace keppora {

Result<std::string> ReadHistory(const StorePaths& paths, std::string_view card) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return checked;
    }
    const Result<FileContent> file = ReadWholeFile(HistoryPath(paths, card));
    if (!file.ok()) {
        return file.status();
    }
    return DecodeGbk(file->bytes);
}

Status CreateHistory(const StorePaths& paths, std::string_view card, std::string_view text) {
    if (Status checked = CheckCardNumber(card); !checked.ok()) {
        return checked;
    }
    // Encoding comes first, so text that GBK cannot hold fails before the file is touched.
    const GbkEncoding bytes = EncodeGbk(text);
    if (!bytes.ok()) {
        return CannotStore(bytes);
    }
    return ReplaceFileAtomically(HistoryPath(paths, card), bytes.bytes);
}

}  // namespace keppora
