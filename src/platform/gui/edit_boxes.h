#pragma once

#include <QWidget>

namespace keppora::gui {

// What a .ui file cannot say about a window's edit boxes:
// - boxes whose dynamic property "integerOnly" is true take only the digits of a whole number,
//   typed or pasted (no sign, no blanks); the program itself may still set any text;
// - read-only boxes also refuse what an input method commits, which Qt would otherwise insert;
// - every edit box shows black on white, whatever the desktop's colours.
void SetUpEditBoxes(QWidget& window);

}  // namespace keppora::gui
