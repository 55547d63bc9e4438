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

// A modal question with Yes and No, No the default button (Enter alone says No); Escape and the
// close box say No too. True only for Yes.
bool Ask(std::string_view question, std::string_view title);

// Test seam: while a handler is set, MessageBox and Ask hand it the call and return at once,
// as if a person had answered; Ask returns the handler's answer. An empty handler shows real
// boxes again.
using MessageBoxHandler = std::function<bool(const MessageBoxCall&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace keppora::gui
