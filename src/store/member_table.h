#pragma once

// The members as a store lists them, for finding a member, the report and the exports, whatever
// keeps them: a data folder's member file or a database. The rows are GBK bytes that are never
// decoded until they are shown or written out.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keppora {

// A member as a store lists one: GBK bytes, empty for a missing item; points is the total as
// text (a whole number in ASCII digits, or a total that is no whole number, as held).
struct MemberRow {
    std::string_view card;
    std::string_view name;
    std::string_view phone;
    std::string_view points;
};

// The members in the store's order (a member file's order; a database's enrolment order), with
// the bytes the rows view into kept alive beside them.
class MemberTable {
  public:
    MemberTable() = default;

    // Rows that view into bytes `owner` holds: the table keeps the owner for as long as it lives,
    // so a data folder's member file is listed without copying a byte of it.
    MemberTable(std::shared_ptr<const void> owner, std::vector<MemberRow> rows)
        : owner_(std::move(owner)), rows_(std::move(rows)) {}

    std::span<const MemberRow> rows() const { return rows_; }

  private:
    std::shared_ptr<const void> owner_;
    std::vector<MemberRow> rows_;
};

// A table of members whose bytes are held nowhere yet (a database's rows, each text encoded
// once): their bytes go into one buffer, and the rows are made to view into it at the end.
class MemberTableBuilder {
  public:
    // Room for this many members of about this many bytes in all, so the buffer grows once.
    void Reserve(std::size_t members, std::size_t bytes);

    // The next member's items, GBK bytes.
    void Add(std::string_view card, std::string_view name, std::string_view phone,
             std::string_view points);

    MemberTable Finish() &&;

  private:
    std::string bytes_;
    // Where each item ends in bytes_, four to a member; each begins where the one before ends.
    std::vector<std::size_t> ends_;
};

}  // namespace keppora
