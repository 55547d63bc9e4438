#pragma once

// What a cashier reads when the database fails: Chinese words saying what happened and what to
// do. The server's and libpq's own text, in English and with the SQLSTATE, goes to standard
// error (and so to the system log), never into a message box.

#include <libpq-fe.h>

#include <string>
#include <string_view>

namespace keppora::pg {

// What the cashier is told, before the rest, when the server cannot be reached.
inline constexpr std::string_view kCannotConnect = "无法连接数据库：";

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

// The server's own report of an error, on one line of standard error.
void LogServerError(const PGresult* result);

// libpq's reason for a connection that failed or broke, on one line of standard error.
void LogConnectionTrouble(std::string_view what, const char* libpqReason);

}  // namespace keppora::pg
