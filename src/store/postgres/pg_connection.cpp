#include "store/postgres/pg_connection.h"

#include <poll.h>

#include <array>
#include <string_view>

namespace keppora::pg {
namespace {

// Serialisation failures and deadlocks say nothing about the change: it is run again. A
// unique key taken by a change that committed meanwhile is too, so it is then found as done.
constexpr std::array kRunAgain = {std::string_view("40001"), std::string_view("40P01"),
                                  std::string_view("23505")};
constexpr int kAttempts = 5;

bool RunAgain(std::string_view sqlState) {
    for (std::string_view state : kRunAgain) {
        if (state == sqlState) {
            return true;
        }
    }
    return false;
}

struct ConninfoDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

}  // namespace

std::string Trimmed(std::string_view message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.remove_suffix(1);
    }
    return std::string(message);
}

std::optional<std::string> Rows::Value(int row, int column) const {
    if (PQgetisnull(result_.get(), row, column)) {
        return std::nullopt;
    }
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

// Nothing is ever sent to an idle connection but a server's goodbye when it shut down or
// ended the session, and the socket's close after it: a statement sent there would be lost.
bool Connection::EndedWhileIdle() const {
    pollfd socket{PQsocket(connection_.get()), POLLIN, 0};
    return poll(&socket, 1, 0) != 0;
}

Status Connection::Connect() {
    if (connection_ && PQstatus(connection_.get()) == CONNECTION_OK && !EndedWhileIdle()) {
        return Status::Ok();
    }
    if (connection_) {
        PQreset(connection_.get());
    } else {
        // A counter must not hang on a link that is down: a connection is given up after ten
        // seconds, and a link that dies under an open connection is noticed within half a
        // minute. The shop's own string comes last, so its settings win.
        const char* keywords[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                                  "keepalives_count", "dbname",          nullptr};
        const char* values[] = {"10", "10", "5", "3", conninfo_.c_str(), nullptr};
        connection_.reset(PQconnectdbParams(keywords, values, /*expand_dbname=*/1));
    }
    if (!connection_) {
        return Status::Fail(Failure::Unavailable, std::string(kCannotConnect) + "内存不足");
    }
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
        const std::string why = Trimmed(PQerrorMessage(connection_.get()));
        connection_.reset();  // a string that never connected is parsed afresh next time
        return Status::Fail(Failure::Unavailable, std::string(kCannotConnect) + why);
    }
    // The server's notices are for its log, not the counter's terminal.
    PQsetNoticeProcessor(
        connection_.get(), [](void*, const char*) {}, nullptr);
    return Status::Ok();
}

Answer Connection::RunOnce(std::string_view sql, const Parameters& parameters) {
    if (inTransaction_) {
        if (PQstatus(connection_.get()) != CONNECTION_OK) {
            return {Outcome::Unreachable,
                    std::nullopt,
                    {},
                    std::string(kCannotConnect) + Trimmed(PQerrorMessage(connection_.get()))};
        }
    } else if (Status connected = Connect(); !connected.ok()) {
        return {Outcome::Unreachable, std::nullopt, {}, connected.reason()};
    }
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::optional<std::string>& parameter : parameters) {
        // libpq reads a parameter up to its first NUL: the rest would be lost unseen.
        if (parameter && parameter->find('\0') != std::string::npos) {
            return {Outcome::Refused, std::nullopt, "22021", "文字里有空字符（NUL），无法保存"};
        }
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    PGconn* connection = connection_.get();
    const std::string statement(sql);
    if (!PQsendQueryParams(connection, statement.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0)) {
        // Nothing reached the server: a broken connection is made again for the next try.
        return {Outcome::Unreachable,
                std::nullopt,
                {},
                std::string(kCannotConnect) + Trimmed(PQerrorMessage(connection))};
    }
    ++statementsSent_;
    lastServerProcess_ = PQbackendPID(connection);
    if (afterSend_) {
        afterSend_(connection);
    }
    std::unique_ptr<PGresult, ResultDeleter> last;
    while (PGresult* result = PQgetResult(connection)) {
        last.reset(result);
    }
    const ExecStatusType status = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        return {Outcome::Done, Rows(last.release()), {}, {}};
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        return {Outcome::Lost,
                std::nullopt,
                {},
                std::string(kCannotConnect) + Trimmed(PQerrorMessage(connection))};
    }
    const char* state = last ? PQresultErrorField(last.get(), PG_DIAG_SQLSTATE) : nullptr;
    const char* message = last ? PQresultErrorField(last.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return {Outcome::Refused, std::nullopt, state ? state : "",
            Trimmed(message ? message : PQerrorMessage(connection))};
}

Answer Connection::Run(std::string_view sql, const Parameters& parameters) {
    Answer answer;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        answer = RunOnce(sql, parameters);
        const bool again = (answer.outcome == Outcome::Refused && RunAgain(answer.sqlState)) ||
                           // a connection the server closed while idle is only found at the
                           // send; it is made again once at once
                           (answer.outcome == Outcome::Unreachable && attempt == 0 && connection_ &&
                            PQstatus(connection_.get()) != CONNECTION_OK);
        if (!again) {
            break;
        }
    }
    return answer;
}

Result<Rows> Connection::Query(std::string_view sql, const Parameters& parameters) {
    return RowsOf(Run(sql, parameters));
}

Status Connection::Begin() {
    const Result<pg::Rows> begun = Query("BEGIN");
    inTransaction_ = begun.ok();
    return begun.status();
}

Result<Rows> Connection::QueryInTransaction(std::string_view sql, const Parameters& parameters) {
    return RowsOf(RunOnce(sql, parameters));
}

Status Connection::Commit() {
    const Result<pg::Rows> committed = RowsOf(RunOnce("COMMIT", {}));
    inTransaction_ = false;
    return committed.status();
}

void Connection::Rollback() {
    if (inTransaction_ && PQstatus(connection_.get()) == CONNECTION_OK) {
        (void)RunOnce("ROLLBACK", {});
    }
    inTransaction_ = false;
}

Result<Rows> Connection::RowsOf(Answer answer) {
    switch (answer.outcome) {
        case Outcome::Done:
            return std::move(*answer.rows);
        case Outcome::Lost:
        case Outcome::Unreachable:
            return Status::Fail(Failure::Unavailable, answer.reason);
        case Outcome::Refused:
            break;
    }
    return Status::Fail("数据库出错：" + answer.reason);
}

Status Connection::BeginCopy(std::string_view sql) {
    if (!inTransaction_ || PQstatus(connection_.get()) != CONNECTION_OK) {
        return Status::Fail(Failure::Unavailable, std::string(kCannotConnect) + "连接已断开");
    }
    ++statementsSent_;
    const std::string statement(sql);
    std::unique_ptr<PGresult, ResultDeleter> result(PQexec(connection_.get(), statement.c_str()));
    if (!result || PQresultStatus(result.get()) != PGRES_COPY_IN) {
        return Status::Fail("数据库出错：" + Trimmed(PQerrorMessage(connection_.get())));
    }
    return Status::Ok();
}

Status Connection::CopyData(std::string_view rows) {
    if (PQputCopyData(connection_.get(), rows.data(), static_cast<int>(rows.size())) != 1) {
        return Status::Fail(Failure::Unavailable, std::string(kCannotConnect) +
                                                      Trimmed(PQerrorMessage(connection_.get())));
    }
    return Status::Ok();
}

Status Connection::EndCopy() {
    if (PQputCopyEnd(connection_.get(), nullptr) != 1) {
        return Status::Fail(Failure::Unavailable, std::string(kCannotConnect) +
                                                      Trimmed(PQerrorMessage(connection_.get())));
    }
    std::unique_ptr<PGresult, ResultDeleter> last;
    while (PGresult* result = PQgetResult(connection_.get())) {
        last.reset(result);
    }
    if (!last || PQresultStatus(last.get()) != PGRES_COMMAND_OK) {
        const char* message =
            last ? PQresultErrorField(last.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        return Status::Fail("数据库出错：" +
                            Trimmed(message ? message : PQerrorMessage(connection_.get())));
    }
    return Status::Ok();
}

void CopyField(std::string& row, const std::optional<std::string_view>& value) {
    if (!value) {
        row += "\\N";
        return;
    }
    for (const char c : *value) {
        switch (c) {
            case '\\':
                row += "\\\\";
                break;
            case '\t':
                row += "\\t";
                break;
            case '\n':
                row += "\\n";
                break;
            case '\r':
                row += "\\r";
                break;
            default:
                row += c;
        }
    }
}

Status Connection::RunScript(const std::string& script) {
    if (Status connected = Connect(); !connected.ok()) {
        return connected;
    }
    ++statementsSent_;
    std::unique_ptr<PGresult, ResultDeleter> result(PQexec(connection_.get(), script.c_str()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return Status::Ok();
    }
    const std::string why = Trimmed(PQerrorMessage(connection_.get()));
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
        return Status::Fail(Failure::Unavailable, std::string(kCannotConnect) + why);
    }
    std::unique_ptr<PGresult, ResultDeleter> rollback(PQexec(connection_.get(), "ROLLBACK"));
    return Status::Fail(why);
}

std::string Connection::Describe() const {
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, ConninfoDeleter> options(
        PQconninfoParse(conninfo_.c_str(), &error));
    if (!options) {
        PQfreemem(error);
        return "数据库";
    }
    std::string host;
    std::string database;
    std::string service;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        const std::string_view keyword = option->keyword;
        const std::string value = option->val ? option->val : "";
        if (keyword == "host" || (keyword == "hostaddr" && host.empty())) {
            host = value;
        } else if (keyword == "dbname") {
            database = value;
        } else if (keyword == "service") {
            service = value;
        }
    }
    std::string text = "数据库 ";
    text += database.empty() ? (service.empty() ? "（默认）" : "服务 " + service) : database;
    if (!host.empty()) {
        text += "，服务器 " + host;
    }
    return text;
}

}  // namespace keppora::pg
