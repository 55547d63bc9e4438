#pragma once

// What the counter operations may do to the main window, without knowing the toolkit.
// Controls are named by their role names.

#include <string>
#include <string_view>

namespace keppora {

// What a modal message is: a message with an OK button, or a question with Yes and No.
enum class MessageKind { Information, Warning, Error, Question };

class Screen {
  public:
    virtual ~Screen() = default;

    // An edit box's content or a label's caption.
    virtual std::string Text(std::string_view role) const = 0;
    virtual void SetText(std::string_view role, std::string_view text) = 0;

    virtual void SetFocus(std::string_view role) = 0;

    // Appends to an edit box's content and leaves the caret after it.
    virtual void AppendText(std::string_view role, std::string_view text) = 0;

    // A modal message; returns once it is dismissed.
    virtual void MessageBox(std::string_view text, MessageKind kind, std::string_view title) = 0;

    // A modal question with Yes and No, No being the default (so Enter alone changes
    // nothing); true only for Yes.
    virtual bool Ask(std::string_view question, std::string_view title) = 0;
};

}  // namespace keppora
