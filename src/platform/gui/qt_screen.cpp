/*
 * Implements Screen over a Qt window. Each call finds the child widget whose objectName is the
 * role, then reads or writes the text that suits its class. MessageBox and Ask pass straight to
 * the message_box functions, so a handler set there answers them too. A missing control is warned
 * about, and the call then gives empty text or does nothing.
 */
#include "platform/gui/qt_screen.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"

namespace keppora::gui {
namespace {

// Qt keeps paragraphs apart with "\n"; the files, and so the operations, use CR LF. Qt reads
// CR LF as one break on the way in.
std::string WithCrLf(const QString& text) {
    // E.g. "a\nb" becomes "a\r\nb".
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // toStdString gives UTF-8, as ToQString expects on the way back.
    return lines.toStdString();
}

}  // namespace

QWidget* QtScreen::Find(std::string_view role) const {
    // findChild searches all descendants, not only direct children, and returns the first whose
    // name matches.
    QWidget* control = window_.findChild<QWidget*>(ToQString(role));
    if (control == nullptr) {
        qWarning("Keppora: no control named %.*s", static_cast<int>(role.size()), role.data());
    }
    return control;
}

// A missing control, or a class not listed below, gives an empty string; qobject_cast of null is
// null, so no check is needed first.
std::string QtScreen::Text(std::string_view role) const {
    QWidget* control = Find(role);
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        return box->text().toStdString();
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        return WithCrLf(box->toPlainText());
    }
    if (auto* box = qobject_cast<QTextEdit*>(control)) {
        return WithCrLf(box->toPlainText());
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text().toStdString();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text().toStdString();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title().toStdString();
    }
    return {};
}

// The text goes in as given; a missing control, or one of another class, is left unchanged.
void QtScreen::SetText(std::string_view role, std::string_view text) {
    QWidget* control = Find(role);
    const QString value = ToQString(text);
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setText(value);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        box->setPlainText(value);
    } else if (auto* box = qobject_cast<QTextEdit*>(control)) {
        box->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(value);
    }
}

void QtScreen::SetFocus(std::string_view role) {
    if (QWidget* control = Find(role)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void QtScreen::AppendText(std::string_view role, std::string_view text) {
    QWidget* control = Find(role);
    const QString value = ToQString(text);
    // The line edit's text is replaced by old plus new, then the cursor moves to the end without
    // selecting.
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setText(box->text() + value);
        box->end(false);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        // The cursor moves to the end first so the text lands there and not at the user's cursor,
        // and again afterwards so the view follows it. Labels, buttons and group boxes are left as
        // they are.
        box->moveCursor(QTextCursor::End);
        box->insertPlainText(value);
        box->moveCursor(QTextCursor::End);
    } else if (auto* box = qobject_cast<QTextEdit*>(control)) {
        box->moveCursor(QTextCursor::End);
        box->insertPlainText(value);
        box->moveCursor(QTextCursor::End);
    }
}

// Forwarded, so the message_box test handler applies to this screen as well.
void QtScreen::MessageBox(std::string_view text, MessageKind kind, std::string_view title) {
    gui::MessageBox(text, kind, title);
}

bool QtScreen::Ask(std::string_view question, std::string_view title) {
    return gui::Ask(question, title);
}

}  // namespace keppora::gui
