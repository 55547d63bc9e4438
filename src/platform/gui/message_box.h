#pragma once

// Modal messages. Every message of the program goes through MessageBox, so tests can answer a
// box without a modal loop.

#include <functional>
#include <string>
#include <string_view>

namespace keppora::gui {

struct MessageBoxCall {
    std::string text;
    int flags = 0;
    std::string title;
};

// Shows a modal box with an OK button, and an icon as the flags say (0x30: warning; 0: none).
// Returns once it is dismissed; events go on being delivered meanwhile.
void MessageBox(std::string_view text, int flags, std::string_view title);

// Test seam: while a handler is set, MessageBox hands it the call and returns at once, as if a
// person had pressed OK. An empty handler shows real boxes again.
using MessageBoxHandler = std::function<void(const MessageBoxCall&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace keppora::gui
