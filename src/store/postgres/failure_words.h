#pragma once

// What a cashier reads when the database fails: Chinese words saying what happened and what to
// do. The server's and libpq's own text, in English and with the SQLSTATE, goes to standard
// error (and so to the system log), never into a message box.

#include <string>
#include <string_view>

#include "store/out_of_reach.h"

namespace keppora::pg {

// Said between what happened and what to do, of a change.
inline constexpr std::string_view kNotSaved = "这次操作没有保存。";
inline constexpr std::string_view kMaybeSaved = "不知道这次操作是否已经保存。";

// Each a whole sentence, ending in 。
struct Words {
    std::string what;
    std::string advice;
};

// What happened, then what the change came to (kNotSaved, kMaybeSaved; nothing for a reading),
// then what to do.
std::string Sentence(const Words& words, std::string_view saved = {});

// The server could not be reached or would not let this counter in; `waited` when it gave no
// answer within the wait.
Words CannotConnect(bool waited);

// The connection broke after a statement was sent.
Words ConnectionBroke();

// No answer came within the wait: the server ended the statement, or the counter gave up.
Words NoAnswerInTime();

// The server answered with an error, by its SQLSTATE.
Words ServerRefused(std::string_view sqlState);

// Whether the reason says that the server could not be reached, broke off or did not answer in
// time, rather than that it refused (store/out_of_reach.h).
using keppora::OutOfReach;

// What happened and the server's or libpq's own text about it, on one line of standard error.
void LogTrouble(std::string_view what, std::string_view theirText);

}  // namespace keppora::pg
