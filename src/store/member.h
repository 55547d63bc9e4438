#pragma once

#include <string>

namespace keppora {

// A card's items as the store holds them, UTF-8; empty text for a missing item.
struct Member {
    std::string name;
    std::string phone;
    std::string points;  // the stored total as text: it may be no whole number

    // A card is taken once it has a name or points: enrolling it again would overwrite them.
    bool enrolled() const { return !name.empty() || !points.empty(); }
};

}  // namespace keppora
