/*
 * Runs over every line edit, plain-text edit and rich-text edit under a window. Each gets
 * black-on-white colours, read-only ones get an input-method filter, and line edits marked
 * integerOnly get a digits-only validator. A single InputMethodRefusal, owned by the window,
 * serves every box it is installed on.
 */
#include "platform/gui/edit_boxes.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace keppora::gui {
namespace {

class InputMethodRefusal final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Only InputMethod events are swallowed: returning true ends their delivery, and all other
    // events pass.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::InputMethod) {
            return false;
        }
        event->ignore();
        return true;
    }
};

void PaintBlackOnWhite(QWidget& box) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    box.setPalette(palette);
}

}  // namespace

void SetUpEditBoxes(QWidget& window) {
    // Parented to the window, which deletes it.
    auto* refusal = new InputMethodRefusal(&window);
    const auto setUp = [&](QWidget& box, bool readOnly) {
        PaintBlackOnWhite(box);
        // Read-only is read once, here; a box made read-only later gets no filter.
        if (readOnly) {
            box.installEventFilter(refusal);
        }
    };

    // The validator matches the whole text, so "12" and an empty box pass, while "-1" and "1 2" do
    // not.
    const QRegularExpression wholeNumber(QStringLiteral("[0-9]*"));
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        setUp(*box, box->isReadOnly());
        if (box->property("integerOnly").toBool()) {
            box->setValidator(new QRegularExpressionValidator(wholeNumber, box));
        }
    }
    for (QPlainTextEdit* box : window.findChildren<QPlainTextEdit*>()) {
        setUp(*box, box->isReadOnly());
    }
    for (QTextEdit* box : window.findChildren<QTextEdit*>()) {
        setUp(*box, box->isReadOnly());
    }
}

}  // namespace keppora::gui
