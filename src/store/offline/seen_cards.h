#pragma once

// The cards as this counter last saw them on its server (name, phone, total, and when), kept in
// its own folder (kSeenCardsFileName) so that a look-up can show them while the server is out of
// reach. A cache: each look-up appends a line, unflushed, and the file is rewritten (atomically)
// with one line per card when it has grown; a damaged or cut line is passed over, and losing
// the file loses nothing but what a look-up offline can show. Other copies of the program on the
// folder append to it too.
//
// Not safe to call from two threads at once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/own_file.h"
#include "platform/status.h"
#include "store/member.h"

namespace keppora {

struct SeenCard {
    Member member;
    DateTime seen;
};

class SeenCards {
  public:
    // Opens the file in the folder (made 0600 when there is none) and reads it.
    [[nodiscard]] static Result<SeenCards> Open(const std::string& folder);

    // The card as last seen, here or by another copy of the program on the folder.
    std::optional<SeenCard> Find(std::string_view card);

    // Notes the card as seen now; rewrites the file when most of it is notes seen again since.
    [[nodiscard]] Status Note(std::string_view card, const SeenCard& seen);

    std::size_t count() const { return cards_.size(); }

  private:
    SeenCards(Folder folder, OwnFile file) : folder_(std::move(folder)), file_(std::move(file)) {}

    // Reads the lines appended since, by any copy, or the file that took this one's place.
    void ReadNew();
    [[nodiscard]] Status Rewrite();

    Folder folder_;
    OwnFile file_;
    std::uint64_t readUpTo_ = 0;
    std::size_t lines_ = 0;
    std::unordered_map<std::string, SeenCard> cards_;
};

}  // namespace keppora
