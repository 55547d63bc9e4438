/*
 * Shows a dialog modally with exec and ends it with accept, which exec reports as Accepted.
 */
#include "platform/gui/windows.h"

namespace keppora::gui {

bool LoadWindow(QDialog& window) {
    return window.exec() == QDialog::Accepted;
}

void DestroyWindow(QDialog& window) {
    window.accept();
}

}  // namespace keppora::gui
