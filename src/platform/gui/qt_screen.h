#pragma once

#include <QWidget>

#include "platform/screen.h"

namespace keppora::gui {

// The counter operations' view of a window: its controls are found by objectName, which is
// their role name. Several-line boxes give and take line breaks as CR LF, as the history file
// holds them.
class QtScreen final : public Screen {
  public:
    explicit QtScreen(QWidget& window) : window_(window) {}

    std::string Text(std::string_view role) const override;
    void SetText(std::string_view role, std::string_view text) override;
    void SetFocus(std::string_view role) override;
    void AppendText(std::string_view role, std::string_view text) override;
    void MessageBox(std::string_view text, MessageKind kind, std::string_view title) override;
    bool Ask(std::string_view question, std::string_view title) override;

  private:
    QWidget* Find(std::string_view role) const;

    QWidget& window_;
};

}  // namespace keppora::gui
