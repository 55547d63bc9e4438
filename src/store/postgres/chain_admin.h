#pragma once

// What the chain's owner does apart from selling: checking that the books balance and naming
// the shop each counter sells for.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// A card whose balance is not the sum of its entries.
struct UnbalancedCard {
    std::string card;
    std::int64_t balance = 0;
    std::int64_t entries = 0;  // their sum
};

// A login that typed wrong administrator passwords lately.
struct WrongPasswords {
    std::string login;
    std::int64_t count = 0;
    std::string last;         // when the last was typed, YYYY-MM-DD HH:MM:SS on the server
    std::string application;  // of the last: Keppora and the computer's name, by default
    std::string address;      // of the last; empty on a Unix socket
};

struct BooksCheck {
    std::vector<UnbalancedCard> unbalanced;  // none when the books balance
    std::int64_t cards = 0;
    std::int64_t entries = 0;
    std::vector<WrongPasswords> wrongPasswords;  // in the last day, most first
};

[[nodiscard]] Result<BooksCheck> CheckBooks(Connection& connection);

// Names the shop the counter (a login role, a member of keppora_counter) sells for; the
// entries it makes from now on carry that shop. The owner's alone.
[[nodiscard]] Status AddCounter(Connection& connection, const std::string& role,
                                const std::string& shop);

}  // namespace keppora::pg
