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

// Information and errors come without an icon: their titles (成功, 错误, …) tell them apart.
// A warning (the wrong password) and a question carry theirs, so the cashier stops and reads.
QMessageBox::Icon IconFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Question:
            return QMessageBox::Question;
        case MessageKind::Information:
        case MessageKind::Error:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void MessageBox(std::string_view text, MessageKind kind, std::string_view title) {
    if (Handler()) {
        Handler()(MessageBoxCall{std::string(text), kind, std::string(title)});
        return;
    }
    QMessageBox box(IconFor(kind), ToQString(title), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool Ask(std::string_view question, std::string_view title) {
    if (Handler()) {
        return Handler()(
            MessageBoxCall{std::string(question), MessageKind::Question, std::string(title)});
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
