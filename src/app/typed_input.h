#pragma once

// One thing the cashier typed while the counter was not ready for it: a key press, the text an
// input method committed, or a request to close the window. TypeAhead keeps them in order and
// hands them on once the counter has caught up.

#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace keppora::app {

struct TypedInput {
    enum class Kind { Key, Commit, Close };

    static TypedInput FromKey(QWidget* window, const QKeyEvent& key);
    static TypedInput FromCommit(QWidget* window, const QString& text);
    static TypedInput CloseOf(QWidget* window);

    // Whether it counts against the buffer: a key press or a commit, not a close request.
    bool IsTyping() const { return kind != Kind::Close; }
    // Enter, Tab and Escape end what is typed into one box.
    bool EndsField() const;
    // The control it goes to now: the one that has the focus in its window.
    QWidget* Target() const;
    // Space or Enter on a button would click it.
    bool ClicksButton() const;
    // As the line telling what was not taken shows it: the text typed, or the key's name.
    QString Described() const;
    // Hands it to its target, as the keyboard or the input method would have, or closes the
    // window. The window is there.
    void Deliver() const;

    Kind kind = Kind::Key;
    QPointer<QWidget> window;  // typed in; null once it is gone
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;  // the key's text, or the commit
    bool autoRepeat = false;
    quint32 nativeScanCode = 0;
    quint32 nativeVirtualKey = 0;
    quint32 nativeModifiers = 0;
};

// A key that only changes how the next one reads (Shift, Ctrl…): the key events carry it.
bool IsModifierOnly(const QKeyEvent& key);

// A key that types into a box or moves along it: printable text, Enter with any modifier (it
// counts as Enter), Tab, Backspace, Delete, Escape and the arrows. Any other key (F8, Ctrl+T…)
// is a command.
bool IsTypingKey(const QKeyEvent& key);

}  // namespace keppora::app
