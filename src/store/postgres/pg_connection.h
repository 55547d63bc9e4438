#pragma once

// A connection to the database through libpq, with parameters only: no text is ever pasted
// into a statement. A connection that broke is made again at the next statement.

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "store/postgres/failure_words.h"
#include "store/postgres/waits.h"

namespace keppora::pg {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};

// A statement's rows. Values are text; a NULL reads as nothing.
class Rows {
  public:
    explicit Rows(PGresult* result) : result_(result) {}

    int count() const { return PQntuples(result_.get()); }
    std::optional<std::string> Value(int row, int column) const;
    // The value, or empty text for NULL.
    std::string Text(int row, int column) const { return Value(row, column).value_or(""); }

  private:
    std::unique_ptr<PGresult, ResultDeleter> result_;
};

// How a statement ended, when it did not give rows.
enum class Outcome {
    Done,
    Lost,         // sent, and then the connection broke or no answer came in time: it may have
                  // committed
    Refused,      // the server answered with an error
    Unreachable,  // the server could not be reached: nothing was sent
};

struct Answer {
    Outcome outcome = Outcome::Done;
    std::optional<Rows> rows;  // when Done
    std::string sqlState;      // when Refused
    Words words;               // for the cashier, when not Done
    std::string serverSaid;    // when Refused: the server's message and hint, for the log and
                               // for the owner's migrations only
};

// The statement's parameters: text, or NULL.
using Parameters = std::vector<std::optional<std::string>>;

// Every wait is bounded (waits.h): connecting, a card's row held by another session, the
// statement on the server, its answer, and a dead link. The server is told the program and the
// computer (application_name) and that text travels as UTF-8, whatever the database's encoding.
class Connection {
  public:
    // Connects at the first statement, not here: a counter opens while the server is away.
    explicit Connection(std::string conninfo, Waits waits = kCounterWaits)
        : conninfo_(std::move(conninfo)), waits_(waits) {}

    // For tests that wait less; counts from the next connection on.
    void SetWaits(const Waits& waits);
    const Waits& waits() const { return waits_; }

    // Runs one statement in its own transaction, within waits().statementRun. A serialisation
    // failure or a deadlock is run again a bounded number of times; a connection found broken
    // before sending is made again.
    Answer Run(std::string_view sql, const Parameters& parameters = {});
    // The same, giving up at `until`.
    Answer Run(std::string_view sql, const Parameters& parameters, Deadline until);

    // Run, for a statement whose refusal with the SQLSTATE `expectedState` is an answer rather
    // than trouble: that refusal is not written to the log.
    Answer RunExpecting(std::string_view sql, const Parameters& parameters, Deadline until,
                        std::string_view expectedState);

    // An answer as Query gives it: its rows, or Failure::Unavailable when the server could not
    // be reached or did not answer, and Failure::Failed when it answered with an error.
    [[nodiscard]] static Result<Rows> RowsOf(Answer answer);

    // When a statement begun now is to be given up: waits().statementRun from now, or never.
    Deadline StatementDeadline() const;

    // The server's version as libpq gives it (140005 for 14.5), once connected; 0 before.
    int serverVersion() const;

    // Runs the statement, failing with Failure::Unavailable when the server cannot be reached
    // or did not answer, and Failure::Failed when it answered with an error.
    [[nodiscard]] Result<Rows> Query(std::string_view sql, const Parameters& parameters = {});
    [[nodiscard]] Result<Rows> Query(std::string_view sql, const Parameters& parameters,
                                     Deadline until);

    // Statements between Begin and Commit form one transaction: each is sent once, and a
    // connection that breaks fails them all rather than being made again halfway.
    [[nodiscard]] Status Begin();
    [[nodiscard]] Result<Rows> QueryInTransaction(std::string_view sql,
                                                  const Parameters& parameters = {});
    [[nodiscard]] Status Commit();
    void Rollback();

    // COPY … FROM STDIN inside the transaction: rows go in with CopyData in the COPY text
    // format (CopyField escapes a value), and EndCopy ends the copy and says whether the server
    // took every row. Rows are sent as they come, so a long copy never waits whole in memory.
    [[nodiscard]] Status BeginCopy(std::string_view sql);
    [[nodiscard]] Status CopyData(std::string_view rows);
    [[nodiscard]] Status EndCopy();

    // Runs a script of the program's own statements, with no parameters (a migration); a
    // failure leaves no transaction open, and a refusal gives the server's own words, which
    // name what the owner is to mend. A migration may rewrite large tables: the server's
    // statement limit is lifted for it, and only a dead link ends the wait for its answer.
    [[nodiscard]] Status RunScript(const std::string& script);

    // Called after a statement was sent and before its answer is read: lets a test cut the
    // connection at exactly that moment.
    void SetAfterSend(std::function<void(PGconn*)> hook) { afterSend_ = std::move(hook); }

    // The server process that served the last statement sent: after a connection broke, the
    // one that may still be running it.
    int lastServerProcess() const { return lastServerProcess_; }

    // Statements sent so far, each one round trip to the server.
    std::size_t statementsSent() const { return statementsSent_; }

    // The server's host (or socket folder) and database name, never a password.
    std::string Describe() const;

  private:
    bool EndedWhileIdle() const;
    Answer Connect(Deadline until);
    void TellConnectTrouble(std::string_view what, std::string_view theirText);
    // The server's limits of `limits` (a lock, a statement, a transaction left waiting).
    Answer SetLimits(const Waits& limits, Deadline until);
    bool Send(std::string_view sql, const Parameters& parameters);
    bool SendText(const std::string& sql);
    bool FlushBy(Deadline until);
    Answer RunOnce(std::string_view sql, const Parameters& parameters, Deadline until);
    Answer AnswerBy(Deadline until);
    Answer Lost(Words words);

    std::string conninfo_;
    Waits waits_;
    std::unique_ptr<PGconn, ConnectionDeleter> connection_;
    std::string lastConnectTrouble_;  // logged since the last connection that succeeded
    std::function<void(PGconn*)> afterSend_;
    std::size_t statementsSent_ = 0;
    int lastServerProcess_ = 0;
    bool inTransaction_ = false;
    std::string_view expectedState_;  // a refusal that is not logged, during RunExpecting
};

// The text of an array, as the server reads a parameter of an array type ($1::text[]): every
// element quoted, so none reads as NULL and any text keeps its bytes.
std::string ArrayText(const std::vector<std::string>& elements);

// Appends a value to a row in the COPY text format: backslash, tab, line breaks escaped, or \N
// for NULL.
void CopyField(std::string& row, const std::optional<std::string_view>& value);

}  // namespace keppora::pg
