/*
 * Records one input event with every field needed to re-create it later, and re-sends it to
 * whichever control has the focus at delivery time. It also sorts keys for TypeAhead: whether a
 * key ends a field, would click a button, or is typing rather than a command. Each input is named
 * for the line that tells what was not taken.
 */
#include "app/typed_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeySequence>

namespace keppora::app {
namespace {

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// The native codes and the auto-repeat flag are copied too, so the replayed QKeyEvent matches the
// original in every field.
TypedInput TypedInput::FromKey(QWidget* window, const QKeyEvent& key) {
    TypedInput input;
    input.kind = Kind::Key;
    input.window = window;
    input.key = key.key();
    input.modifiers = key.modifiers();
    input.text = key.text();
    input.autoRepeat = key.isAutoRepeat();
    input.nativeScanCode = key.nativeScanCode();
    input.nativeVirtualKey = key.nativeVirtualKey();
    input.nativeModifiers = key.nativeModifiers();
    return input;
}

TypedInput TypedInput::FromCommit(QWidget* window, const QString& text) {
    TypedInput input;
    input.kind = Kind::Commit;
    input.window = window;
    input.text = text;
    return input;
}

TypedInput TypedInput::CloseOf(QWidget* window) {
    TypedInput input;
    input.kind = Kind::Close;
    input.window = window;
    return input;
}

// A close request counts as a field end, so DropFieldInProgress stops at it.
bool TypedInput::EndsField() const {
    return kind == Kind::Close ||
           (kind == Kind::Key && (IsEnter(key) || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                                  key == Qt::Key_Escape));
}

// The focus is looked up at the moment of asking, not when the key was typed. After a card's Enter
// moves the focus, the digits typed next therefore go to the new box.
QWidget* TypedInput::Target() const {
    if (window == nullptr) {
        return nullptr;
    }
    QWidget* focus = window->focusWidget();
    return focus != nullptr ? focus : window.data();
}

// The target is judged as it is now, so the same key can click a button at delivery even though it
// was typed into a box.
bool TypedInput::ClicksButton() const {
    return kind == Kind::Key && qobject_cast<QAbstractButton*>(Target()) != nullptr &&
           (key == Qt::Key_Space || key == Qt::Key_Select || IsEnter(key));
}

// A close request yields an empty string and adds nothing to the line.
QString TypedInput::Described() const {
    if (kind == Kind::Close) {
        return {};
    }
    if (kind == Kind::Commit) {
        return text;
    }
    if (IsEnter(key)) {
        return QStringLiteral("[回车]");
    }
    if (key == Qt::Key_Backspace) {
        return QStringLiteral("[退格]");
    }
    // Shift is allowed, so a capital letter shows as itself, while Ctrl, Alt or Meta turn the key
    // into a bracketed name.
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return text;
    }
    // The keypad flag is removed so that a keypad key is named like the main one, for example
    // "[F8]" or "[Ctrl+T]" in the platform's own wording.
    const auto shown = static_cast<int>(modifiers & ~Qt::KeypadModifier);
    return QLatin1Char('[') + QKeySequence(key | shown).toString(QKeySequence::NativeText) +
           QLatin1Char(']');
}

void TypedInput::Deliver() const {
    switch (kind) {
        case Kind::Key: {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, nativeScanCode, nativeVirtualKey,
                            nativeModifiers, text, autoRepeat);
            // sendEvent also passes through application-wide event filters, which is why TypeAhead
            // lets events through while it is delivering.
            QApplication::sendEvent(Target(), &press);
            return;
        }
        case Kind::Commit: {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(Target(), &commit);
            return;
        }
        case Kind::Close:
            // The window's normal close handling runs and may still decline.
            window->close();
            return;
    }
}

// Caps Lock and Num Lock count here too: TypeAhead swallows them without keeping them.
bool IsModifierOnly(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

bool IsTypingKey(const QKeyEvent& key) {
    // Enter is checked before the modifiers, so Ctrl+Enter still counts as typing, while Ctrl with
    // any other key is a command.
    if (IsEnter(key.key())) {
        return true;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Escape:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return !key.text().isEmpty() && key.text().at(0).isPrint();
    }
}

}  // namespace keppora::app
