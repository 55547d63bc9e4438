/*
 * Builds a MemberTable by appending each member's four items to one byte buffer and recording
 * where each item ends. Finish then moves the buffer under a shared_ptr and cuts the rows as views
 * into it. Every Add must come before Finish, which consumes the builder.
 */
#include "store/member_table.h"

namespace keppora {

void MemberTableBuilder::Reserve(std::size_t members, std::size_t bytes) {
    bytes_.reserve(bytes);
    ends_.reserve(members * 4);
}

void MemberTableBuilder::Add(std::string_view card, std::string_view name, std::string_view phone,
                             std::string_view points) {
    for (const std::string_view item : {card, name, phone, points}) {
        bytes_.append(item);
        ends_.push_back(bytes_.size());
    }
}

MemberTable MemberTableBuilder::Finish() && {
    // The buffer is in its place for good before anything views into it.
    auto bytes = std::make_shared<const std::string>(std::move(bytes_));
    const std::string_view all(*bytes);
    std::vector<MemberRow> rows;
    rows.reserve(ends_.size() / 4);
    std::size_t begin = 0;
    const auto next = [&](std::size_t end) {
        // Each item runs from the previous end to its own. For example, ends 3, 7, 7, 9 give a
        // card of bytes 0–3, a name of 3–7, an empty phone and points of 7–9.
        const std::string_view item = all.substr(begin, end - begin);
        begin = end;
        return item;
    };
    // Only whole groups of four ends make a row, one group for each Add.
    for (std::size_t i = 0; i + 4 <= ends_.size(); i += 4) {
        MemberRow& row = rows.emplace_back();
        row.card = next(ends_[i]);
        row.name = next(ends_[i + 1]);
        row.phone = next(ends_[i + 2]);
        row.points = next(ends_[i + 3]);
    }
    ends_.clear();
    return MemberTable(std::move(bytes), std::move(rows));
}

}  // namespace keppora
