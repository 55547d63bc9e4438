#pragma once

#include <QDialog>

namespace keppora::gui {

// Shows the window modally and returns once it is gone; events go on being delivered
// meanwhile. True when the program removed it with DestroyWindow, false when it was closed any
// other way (its close box, Alt+F4, Escape, the window manager).
bool LoadWindow(QDialog& window);

// Removes a window shown by LoadWindow without raising its close request.
void DestroyWindow(QDialog& window);

}  // namespace keppora::gui
