#pragma once

#include <string_view>
#include <vector>

#include "store/folder/member_file.h"
#include "store/member_table.h"

namespace keppora {

// The name the folder's import reads its members by.
using MemberEntry = MemberRow;

// The file's members, in file order, in one pass: every card taken as Member::enrolled says,
// by a 姓名 or a 积分 that is not empty, the administrator's section left out. Each card is listed
// once, with what a look-up shows: the first of its sections and the first of each of its items.
// Each row views into the file's content, valid while the MemberFile lives: kept undecoded, so
// listing a hundred thousand members costs little more than reading the file.
std::vector<MemberRow> ListMembers(const MemberFile& file);

// The file's members, as ListMembers lists them, in a table that keeps the file.
MemberTable MemberTableOf(MemberFile file);

}  // namespace keppora
