/*
 * Builds the cashier's two-part Words for each kind of database failure and joins them, with what
 * became of a change, in Sentence. LogTrouble sends the raw text to standard error. The what of
 * CannotConnect, ConnectionBroke and NoAnswerInTime begins with the prefixes OutOfReach checks.
 */
#include "store/postgres/failure_words.h"

#include <cstdio>

namespace keppora::pg {
namespace {

constexpr std::string_view kTellTheAdministrator = "请告诉管理员，详细原因已经写入系统日志。";

// Several lines made one, for a log that keeps lines apart.
std::string OneLine(std::string_view text) {
    // Only trailing newlines and spaces are cut; each inner newline becomes a slash, so a,
    // newline, b, newline gives a / b.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += " / ";
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

std::string Sentence(const Words& words, std::string_view saved) {
    return words.what + std::string(saved) + words.advice;
}

Words CannotConnect(bool waited) {
    return {
        std::string(kCannotConnect) +
            (waited ? "服务器没有及时回应。" : "服务器没有开、网络不通，或者不让这台电脑登录。"),
        "请检查网络，稍后再试；一直这样的话" + std::string(kTellTheAdministrator)};
}

Words ConnectionBroke() {
    return {std::string(kConnectionBroke), "请稍后再试。"};
}

Words NoAnswerInTime() {
    return {std::string(kNoAnswerInTime), "请稍后再试。"};
}

Words ServerRefused(std::string_view sqlState) {
    // A lock wait gets words without an out-of-reach prefix, while 57014 reuses NoAnswerInTime and
    // so counts as out of reach; class 53 is matched by its prefix.
    if (sqlState == "55P03") {  // lock_not_available: the lock_timeout passed
        return {"这张卡正在别的收银台使用。", "请稍后再试。"};
    }
    if (sqlState == "57014") {  // query_canceled: the statement_timeout passed
        return NoAnswerInTime();
    }
    if (sqlState == "40001" || sqlState == "40P01") {  // still colliding after the runs again
        return {"数据库正忙。", "请再试一次。"};
    }
    if (sqlState == "25006") {  // read_only_sql_transaction: a standby server
        return {"数据库现在只能读，不能保存。", std::string(kTellTheAdministrator)};
    }
    if (sqlState == "42501") {  // insufficient_privilege
        return {"数据库不允许这个登录名做这件事。", std::string(kTellTheAdministrator)};
    }
    if (sqlState.starts_with("53")) {  // insufficient resources
        return {"数据库服务器的磁盘、内存或连接数不够了。", std::string(kTellTheAdministrator)};
    }
    return {"数据库出错了。", std::string(kTellTheAdministrator)};
}

void LogTrouble(std::string_view what, std::string_view theirText) {
    std::string line = "keppora：" + std::string(what);
    // Their text and its brackets are left out when nothing remains after trimming; the flush puts
    // the line out at once.
    if (const std::string text = OneLine(theirText); !text.empty()) {
        line += "（" + text + "）";
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace keppora::pg
