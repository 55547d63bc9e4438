#pragma once

// How long the counter waits for the database, each wait in one place. None is longer than ten
// seconds: a cashier with a customer at the counter is told what happened instead of facing a
// window that waits without end.

#include <chrono>

#include "store/lock_patience.h"

namespace keppora::pg {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

struct Waits {
    // Reaching the server and signing in: every host of the connection string, TLS included.
    std::chrono::milliseconds connect{4000};
    // A card another counter holds in its own change (the server's lock_timeout): the same
    // patience as for a member file another program holds. Zero, here and below for the
    // statement, its answer and the whole of it: no limit.
    std::chrono::milliseconds cardHeld = kLockPatience;
    // A statement that runs longer is ended by the server itself (statement_timeout), so it
    // cannot commit after the counter gave up on it.
    std::chrono::milliseconds statement{5000};
    // From sending a statement to its answer, on the counter's side: the server's own limit and
    // a second for the link. A link that is dead gives no error, only silence.
    std::chrono::milliseconds answer{6000};
    // The kernel gives a connection up when what was sent is not acknowledged for this long
    // (tcp_user_timeout), and probes an idle one after as long (keepalives), so a link that
    // died while the counter was idle is found before a statement is sent into it. The server
    // probes its side of the link the same way.
    std::chrono::milliseconds deadLink{5000};
    // One statement as a whole: connecting, running it again after a serialisation failure or
    // a deadlock, and its answer.
    std::chrono::milliseconds statementRun{8000};
    // Settling a change whose answer was lost or came too late: connecting again, ending the
    // server process that ran it, and asking by its key.
    std::chrono::milliseconds settle{5000};
    // A session that waits for the counter inside a transaction is ended by the server after
    // this long (idle_in_transaction_session_timeout): a link that died halfway through sending
    // a change must not leave the change holding its card until the server notices the link is
    // gone (hours, by the system's own probes).
    std::chrono::milliseconds idleInTransaction{10000};
};

inline constexpr Waits kCounterWaits{};

// The owner's commands at a terminal (--init, --import-folder, --export-folder, --check, and the
// report and exports without a window): a statement takes as long as the shop's size needs, a
// table lock waits for the counters' changes to end, and the owner stops a command with Ctrl+C.
// Connecting, a dead link and settling keep the counter's limits. Zero: no limit (a command's
// transaction waits on the owner's files between its statements).
inline constexpr Waits kCommandWaits{.cardHeld = std::chrono::milliseconds::zero(),
                                     .statement = std::chrono::milliseconds::zero(),
                                     .answer = std::chrono::milliseconds::zero(),
                                     .statementRun = std::chrono::milliseconds::zero(),
                                     .idleInTransaction = std::chrono::milliseconds::zero()};

// One change takes at most its statement and then its settling, 13 s as the README tells; a
// look-up, a password check or the member search is one statement, the report two, and the
// schema is checked once, at start-up.
static_assert(kCounterWaits.statementRun + kCounterWaits.settle <= std::chrono::seconds(13));
// A held card is told as held: its lock's limit comes before the statement's. The server ends a
// statement before the counter gives up on its answer, so its own answer says what happened;
// and both fit in one statement's whole.
static_assert(kCounterWaits.cardHeld < kCounterWaits.statement);
static_assert(kCounterWaits.statement < kCounterWaits.answer);
static_assert(kCounterWaits.answer < kCounterWaits.statementRun);
static_assert(kCounterWaits.connect < kCounterWaits.statementRun);

}  // namespace keppora::pg
