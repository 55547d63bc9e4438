#include "store/postgres/pg_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string_view>

#include "platform/sockets.h"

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

// Waits until the socket is ready as asked (or has failed, which the next libpq call tells);
// false when `until` came first. Deadline::max() waits without end.
bool ReadyBy(int socket, SocketWait wait, Deadline until) {
    return WaitForSocket(socket, wait, until);
}

// The server's whole report of an error: severity, SQLSTATE, message, detail, hint, context.
void LogServerError(const PGresult* result) {
    char* text = result
                     ? PQresultVerboseErrorMessage(result, PQERRORS_VERBOSE, PQSHOW_CONTEXT_ALWAYS)
                     : nullptr;
    LogTrouble("数据库答复了错误", text ? text : "");
    PQfreemem(text);
}

// Nothing reached the server.
Answer NotSent(Words words) {
    return {Outcome::Unreachable, std::nullopt, {}, std::move(words), {}};
}

// The deadline a wait gives from now; none for a wait of zero.
Deadline Within(std::chrono::milliseconds wait) {
    return wait == std::chrono::milliseconds::zero() ? Deadline::max() : Clock::now() + wait;
}

std::string Milliseconds(std::chrono::milliseconds wait) {
    return std::to_string(wait.count());
}

std::string Seconds(std::chrono::milliseconds wait) {
    return std::to_string(std::max<long long>(1, wait.count() / 1000));
}

// "Keppora kasse-2": which program and which computer, in the server's list of sessions.
std::string ApplicationName() {
    const std::string host = ComputerName();
    return host.empty() ? "Keppora" : "Keppora " + host;
}

}  // namespace

std::optional<std::string> Rows::Value(int row, int column) const {
    if (PQgetisnull(result_.get(), row, column)) {
        return std::nullopt;
    }
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

void Connection::SetWaits(const Waits& waits) {
    waits_ = waits;
    connection_.reset();
}

// Nothing is ever sent to an idle connection but a server's goodbye when it shut down or
// ended the session, and the socket's close after it: a statement sent there would be lost.
bool Connection::EndedWhileIdle() const {
    return SocketHasInput(PQsocket(connection_.get()));
}

Answer Connection::Connect(Deadline until) {
    if (connection_ && PQstatus(connection_.get()) == CONNECTION_OK && !EndedWhileIdle()) {
        return {};
    }
    connection_.reset();
    until = std::min(until, Clock::now() + waits_.connect);
    // A link that dies under an open connection is noticed by the kernel: what was sent and
    // not acknowledged, and an idle connection's probes. The shop's own string comes after
    // these, so its settings win; the encoding comes last, since the program's text is UTF-8.
    const std::string deadLink = Milliseconds(waits_.deadLink);
    const std::string idle = Seconds(waits_.deadLink);
    const std::string applicationName = ApplicationName();
    const char* keywords[] = {"keepalives",       "keepalives_idle",  "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout", "fallback_application_name",
                              "dbname",           "client_encoding",  nullptr};
    const char* values[] = {"1",
                            idle.c_str(),
                            "1",
                            "3",
                            deadLink.c_str(),
                            applicationName.c_str(),
                            conninfo_.c_str(),
                            "UTF8",
                            nullptr};
    connection_.reset(PQconnectStartParams(keywords, values, /*expand_dbname=*/1));
    PGconn* connection = connection_.get();
    if (connection == nullptr) {
        TellConnectTrouble("无法连接数据库", "out of memory");
        return NotSent(CannotConnect(false));
    }
    // libpq says after each step whether it waits to read or to write.
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && step != PGRES_POLLING_OK &&
           step != PGRES_POLLING_FAILED) {
        if (!ReadyBy(PQsocket(connection),
                     step == PGRES_POLLING_READING ? SocketWait::Read : SocketWait::Write, until)) {
            TellConnectTrouble("无法连接数据库：服务器没有及时回应", PQerrorMessage(connection));
            connection_.reset();
            return NotSent(CannotConnect(true));
        }
        step = PQconnectPoll(connection);
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        TellConnectTrouble("无法连接数据库", PQerrorMessage(connection));
        connection_.reset();  // a string that never connected is parsed afresh next time
        return NotSent(CannotConnect(false));
    }
    lastConnectTrouble_.clear();
    // The server's notices are for its log, not the counter's terminal.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // Nothing blocks: every wait below is the program's own, with its deadline.
    PQsetnonblocking(connection, 1);
    Answer limited = SetLimits(waits_, until);
    if (limited.outcome != Outcome::Done) {
        connection_.reset();
        return NotSent(CannotConnect(true));
    }
    return {};
}

// The server's own limits, for this session. The server probes the link as the counter does,
// so that it finds a link that died under a change sent halfway (which holds its card while it
// waits for the rest, with no limit of its own) and ends the change; a Unix socket ignores it.
// The session's names resolve as the functions' do: the catalogue, then Keppora's own schema,
// never a schema others may create in (public, before PostgreSQL 15).
Answer Connection::SetLimits(const Waits& limits, Deadline until) {
    if (!Send("SELECT set_config('search_path', 'pg_catalog, keppora, pg_temp', false), "
              "set_config('lock_timeout', $1, false), "
              "set_config('statement_timeout', $2, false), "
              "set_config('idle_in_transaction_session_timeout', $3, false), "
              "set_config('tcp_keepalives_idle', $4, false), "
              "set_config('tcp_keepalives_interval', '1', false), "
              "set_config('tcp_keepalives_count', '3', false), "
              "set_config('tcp_user_timeout', $5, false)",
              {Milliseconds(limits.cardHeld), Milliseconds(limits.statement),
               Milliseconds(limits.idleInTransaction), Seconds(limits.deadLink),
               Milliseconds(limits.deadLink)})) {
        return Lost(ConnectionBroke());
    }
    return AnswerBy(until);
}

bool Connection::Send(std::string_view sql, const Parameters& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::optional<std::string>& parameter : parameters) {
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    const std::string statement(sql);
    if (!PQsendQueryParams(connection_.get(), statement.c_str(), static_cast<int>(values.size()),
                           nullptr, values.data(), nullptr, nullptr, 0)) {
        LogTrouble("无法把语句发给数据库", PQerrorMessage(connection_.get()));
        return false;
    }
    ++statementsSent_;
    return true;
}

// A statement of the program's own with no parameters, or several: a script, a COPY.
bool Connection::SendText(const std::string& sql) {
    if (!PQsendQuery(connection_.get(), sql.c_str())) {
        LogTrouble("无法把语句发给数据库", PQerrorMessage(connection_.get()));
        return false;
    }
    ++statementsSent_;
    return true;
}

// Sends what libpq still holds; false when the link broke or `until` came first.
bool Connection::FlushBy(Deadline until) {
    PGconn* connection = connection_.get();
    for (int flushed = PQflush(connection); flushed != 0; flushed = PQflush(connection)) {
        if (flushed < 0 || !ReadyBy(PQsocket(connection), SocketWait::ReadOrWrite, until) ||
            !PQconsumeInput(connection)) {
            LogTrouble("语句没有发完", PQerrorMessage(connection));
            return false;
        }
    }
    return true;
}

// A server out of reach is tried again and again (a counter selling offline probes it every few
// seconds): the same trouble is logged once, until a connection succeeds or the trouble changes.
void Connection::TellConnectTrouble(std::string_view what, std::string_view theirText) {
    std::string trouble = std::string(what) + '\n' + std::string(theirText);
    if (trouble != lastConnectTrouble_) {
        LogTrouble(what, theirText);
        lastConnectTrouble_ = std::move(trouble);
    }
}

// The connection is given up: its answer may still come, and must not be read as the next one.
Answer Connection::Lost(Words words) {
    connection_.reset();
    return {Outcome::Lost, std::nullopt, {}, std::move(words), {}};
}

// The rest of the statement sent and its last result, by `until`.
Answer Connection::AnswerBy(Deadline until) {
    PGconn* connection = connection_.get();
    if (!FlushBy(until)) {
        return Lost(PQstatus(connection) == CONNECTION_OK ? NoAnswerInTime() : ConnectionBroke());
    }
    std::unique_ptr<PGresult, ResultDeleter> last;
    for (;;) {
        while (PQisBusy(connection)) {
            if (!ReadyBy(PQsocket(connection), SocketWait::Read, until)) {
                LogTrouble("数据库没有及时答复，不再等待", "");
                return Lost(NoAnswerInTime());
            }
            if (!PQconsumeInput(connection)) {
                LogTrouble("和数据库的连接断了", PQerrorMessage(connection));
                return Lost(ConnectionBroke());
            }
        }
        PGresult* result = PQgetResult(connection);
        if (result == nullptr) {
            break;
        }
        last.reset(result);
        if (PQresultStatus(result) == PGRES_COPY_IN) {
            break;  // the rows are the program's to send now
        }
    }
    const ExecStatusType status = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_COPY_IN) {
        return {Outcome::Done, Rows(last.release()), {}, {}, {}};
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        LogTrouble("和数据库的连接断了", PQerrorMessage(connection));
        return Lost(ConnectionBroke());
    }
    const auto field = [&last](int code) {
        const char* text = last ? PQresultErrorField(last.get(), code) : nullptr;
        return std::string(text ? text : "");
    };
    const std::string state = field(PG_DIAG_SQLSTATE);
    if (expectedState_.empty() || state != expectedState_) {
        LogServerError(last.get());
    }
    std::string serverSaid = field(PG_DIAG_MESSAGE_PRIMARY);
    if (const std::string hint = field(PG_DIAG_MESSAGE_HINT); !hint.empty()) {
        serverSaid += "（" + hint + "）";
    }
    return {Outcome::Refused, std::nullopt, state, ServerRefused(state), std::move(serverSaid)};
}

Answer Connection::RunOnce(std::string_view sql, const Parameters& parameters, Deadline until) {
    for (const std::optional<std::string>& parameter : parameters) {
        // libpq reads a parameter up to its first NUL: the rest would be lost unseen.
        if (parameter && parameter->find('\0') != std::string::npos) {
            return {Outcome::Refused,
                    std::nullopt,
                    "22021",
                    {"文字里有空字符（零字节），无法保存。", ""},
                    {}};
        }
    }
    if (inTransaction_) {
        if (PQstatus(connection_.get()) != CONNECTION_OK) {
            return NotSent(ConnectionBroke());
        }
    } else if (Answer connected = Connect(until); connected.outcome != Outcome::Done) {
        return connected;
    }
    if (!Send(sql, parameters)) {
        // Nothing reached the server: a broken connection is made again for the next try.
        return NotSent(ConnectionBroke());
    }
    PGconn* connection = connection_.get();
    lastServerProcess_ = PQbackendPID(connection);
    if (afterSend_) {
        afterSend_(connection);
    }
    return AnswerBy(std::min(until, Within(waits_.answer)));
}

Answer Connection::Run(std::string_view sql, const Parameters& parameters) {
    return Run(sql, parameters, Within(waits_.statementRun));
}

Answer Connection::Run(std::string_view sql, const Parameters& parameters, Deadline until) {
    // A deadline already past sends nothing.
    Answer answer = NotSent(NoAnswerInTime());
    for (int attempt = 0; attempt < kAttempts && Clock::now() < until; ++attempt) {
        answer = RunOnce(sql, parameters, until);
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

Answer Connection::RunExpecting(std::string_view sql, const Parameters& parameters, Deadline until,
                                std::string_view expectedState) {
    expectedState_ = expectedState;
    Answer answer = Run(sql, parameters, until);
    expectedState_ = {};
    return answer;
}

Deadline Connection::StatementDeadline() const {
    return Within(waits_.statementRun);
}

int Connection::serverVersion() const {
    return connection_ ? PQserverVersion(connection_.get()) : 0;
}

Result<Rows> Connection::Query(std::string_view sql, const Parameters& parameters) {
    return RowsOf(Run(sql, parameters));
}

Result<Rows> Connection::Query(std::string_view sql, const Parameters& parameters, Deadline until) {
    return RowsOf(Run(sql, parameters, until));
}

Status Connection::Begin() {
    const Result<pg::Rows> begun = Query("BEGIN");
    inTransaction_ = begun.ok();
    return begun.status();
}

Result<Rows> Connection::QueryInTransaction(std::string_view sql, const Parameters& parameters) {
    return RowsOf(RunOnce(sql, parameters, Within(waits_.statementRun)));
}

Status Connection::Commit() {
    const Result<pg::Rows> committed = RowsOf(RunOnce("COMMIT", {}, Within(waits_.statementRun)));
    inTransaction_ = false;
    return committed.status();
}

void Connection::Rollback() {
    if (inTransaction_ && PQstatus(connection_.get()) == CONNECTION_OK) {
        (void)RunOnce("ROLLBACK", {}, Within(waits_.statementRun));
    }
    inTransaction_ = false;
}

Result<Rows> Connection::RowsOf(Answer answer) {
    switch (answer.outcome) {
        case Outcome::Done:
            return std::move(*answer.rows);
        case Outcome::Lost:
        case Outcome::Unreachable:
            return Status::Fail(Failure::Unavailable, Sentence(answer.words));
        case Outcome::Refused:
            break;
    }
    return Status::Fail(Sentence(answer.words));
}

Status Connection::BeginCopy(std::string_view sql) {
    if (!inTransaction_ || PQstatus(connection_.get()) != CONNECTION_OK ||
        !SendText(std::string(sql))) {
        return Status::Fail(Failure::Unavailable, Sentence(ConnectionBroke()));
    }
    return RowsOf(AnswerBy(Within(waits_.answer))).status();
}

Status Connection::CopyData(std::string_view rows) {
    const Deadline until = Within(waits_.answer);
    PGconn* connection = connection_.get();
    // Without blocking, libpq says 0 while its buffer is full: it is sent, and the rows again.
    // Once queued, the rows are sent before more are made: libpq would otherwise grow its buffer
    // without end while the server takes them more slowly than they are read.
    for (;;) {
        const int queued = PQputCopyData(connection, rows.data(), static_cast<int>(rows.size()));
        const bool sent = FlushBy(until);
        if (queued == 1 && sent) {
            return Status::Ok();
        }
        if (queued < 0 || !sent) {
            LogTrouble("和数据库的连接断了", PQerrorMessage(connection));
            return RowsOf(Lost(ConnectionBroke())).status();
        }
    }
}

Status Connection::EndCopy() {
    const Deadline until = Within(waits_.answer);
    PGconn* connection = connection_.get();
    for (;;) {
        const int ended = PQputCopyEnd(connection, nullptr);
        if (ended == 1) {
            return RowsOf(AnswerBy(until)).status();
        }
        if (ended < 0 || !FlushBy(until)) {
            LogTrouble("和数据库的连接断了", PQerrorMessage(connection));
            return RowsOf(Lost(ConnectionBroke())).status();
        }
    }
}

std::string ArrayText(const std::vector<std::string>& elements) {
    std::string text = "{";
    for (const std::string& element : elements) {
        if (text.size() > 1) {
            text += ',';
        }
        text += '"';
        for (const char c : element) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    return text + "}";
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
    const auto fresh = [this] { return Within(waits_.statementRun); };
    if (Answer lifted = Connect(fresh()); lifted.outcome == Outcome::Done) {
        lifted = SetLimits(kCommandWaits, fresh());
        if (lifted.outcome != Outcome::Done) {
            return RowsOf(std::move(lifted)).status();
        }
    } else {
        return RowsOf(std::move(lifted)).status();
    }
    if (!SendText(script)) {
        connection_.reset();
        return Status::Fail(Failure::Unavailable, Sentence(ConnectionBroke()));
    }
    Answer answer = AnswerBy(Deadline::max());
    if (answer.outcome == Outcome::Refused) {
        if (!Send("ROLLBACK", {}) || AnswerBy(fresh()).outcome != Outcome::Done) {
            connection_.reset();
        }
    }
    // The counter's limits again; a connection that cannot have them is made anew.
    if (connection_ && SetLimits(waits_, fresh()).outcome != Outcome::Done) {
        connection_.reset();
    }
    if (answer.outcome == Outcome::Done) {
        return Status::Ok();
    }
    if (answer.outcome == Outcome::Refused) {
        // A migration that refuses says why in the program's own SQL, naming the rows the owner
        // is to mend.
        return Status::Fail(answer.serverSaid);
    }
    return RowsOf(std::move(answer)).status();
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
