#pragma once

// Modal messages. Every message of the program goes through MessageBox, so tests can answer a
// box without a modal loop.

#include <functional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace keppora::gui {

struct MessageBoxCall {
    std::string text;
    MessageKind kind = MessageKind::Information;
    std::string title;
};

// Shows a modal box with an OK button, and the icon of a warning.
// Returns once it is dismissed; events go on being delivered meanwhile.
void MessageBox(std::string_view text, MessageKind kind, std::string_view title);

// A modal question with Yes and No, No the default button (Enter alone says No); Escape and the
// close box say No too. True only for Yes.
bool Ask(std::string_view question, std::string_view title);

// Test seam: while a handler is set, MessageBox and Ask hand it the call and return at once,
// as if a person had answered; Ask returns the handler's answer. An empty handler shows real
// boxes again.
using MessageBoxHandler = std::function<bool(const MessageBoxCall&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace keppora::gui
