#pragma once

// What the counter operations may do to the main window, without knowing the toolkit.
// Controls are named by their role names (see roles.h).

#include <string>
#include <string_view>

namespace keppora {

// Message box flags, as the Windows message box has them.
inline constexpr int kMessageOk = 0;            // an OK button, no icon
inline constexpr int kMessageOkWarning = 0x30;  // an OK button with the warning icon
inline constexpr int kMessageYesNo = 0x124;     // Yes and No, No the default, question icon

// The title of every message that refuses input or tells of a failure.
inline constexpr std::string_view kErrorTitle = "错误";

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
    virtual void MessageBox(std::string_view text, int flags, std::string_view title) = 0;

    // A modal question with Yes and No, No being the default (so Enter alone changes
    // nothing); true only for Yes.
    virtual bool Ask(std::string_view question, std::string_view title) = 0;
};

}  // namespace keppora
