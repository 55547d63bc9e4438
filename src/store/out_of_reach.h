#pragma once

// How a store's reason tells that the store could not be reached, broke off or did not answer in
// time, rather than that it refused: a counter that keeps selling while its server is away must
// tell the two apart (a card held by another counter, or a password check that must wait, is
// no lost link).

#include <string_view>

#include "platform/status.h"

namespace keppora {

// The words such a reason starts with.
inline constexpr std::string_view kCannotConnect = "无法连接数据库：";
inline constexpr std::string_view kConnectionBroke = "和数据库的连接断了。";
inline constexpr std::string_view kNoAnswerInTime = "数据库没有及时答复。";

bool OutOfReach(std::string_view reason);

// Failure::Unavailable with such a reason: nothing reached the store, or nothing came back.
bool OutOfReach(const Status& status);

}  // namespace keppora
