#include "platform/gui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

#include "platform/gui/qt_text.h"
#include "platform/screen.h"

namespace keppora::gui {
namespace {

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

// The icon bits of the flags, as the Windows message box has them.
QMessageBox::Icon IconFor(int flags) {
    switch (flags & 0xF0) {
        case 0x10:
            return QMessageBox::Critical;
        case 0x20:
            return QMessageBox::Question;
        case 0x30:
            return QMessageBox::Warning;
        case 0x40:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

void MessageBox(std::string_view text, int flags, std::string_view title) {
    if (Handler()) {
        Handler()(MessageBoxCall{std::string(text), flags, std::string(title)});
        return;
    }
    QMessageBox box(IconFor(flags), ToQString(title), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool Ask(std::string_view question, std::string_view title) {
    if (Handler()) {
        return Handler()(MessageBoxCall{std::string(question), kMessageYesNo, std::string(title)});
    }
    QMessageBox box(QMessageBox::Question, ToQString(title), ToQString(question),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

}  // namespace keppora::gui
