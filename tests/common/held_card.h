#pragma once

// Another session holding a card's row in an open transaction, as another counter in the middle
// of a change does: a change on the card waits for it on the server until it lets go.

#include <libpq-fe.h>

#include <memory>
#include <string>

namespace keppora::testing {

class HeldCard {
  public:
    HeldCard(const std::string& conninfo, const std::string& card)
        : session_(PQconnectdb(conninfo.c_str()), &PQfinish) {
        const char* values[] = {card.c_str()};
        PQclear(PQexec(session_.get(), "BEGIN"));
        PGresult* held = PQexecParams(
            session_.get(), "SELECT 1 FROM keppora.keppora_member WHERE card = $1 FOR UPDATE", 1,
            nullptr, values, nullptr, nullptr, 0);
        holding_ = PQresultStatus(held) == PGRES_TUPLES_OK && PQntuples(held) == 1;
        PQclear(held);
    }

    // Whether the row is held: the card is enrolled and the session is in its transaction.
    bool holding() const { return holding_; }

    // Commits, as the other counter ends its change.
    void LetGo() { PQclear(PQexec(session_.get(), "COMMIT")); }

  private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> session_;
    bool holding_ = false;
};

}  // namespace keppora::testing
