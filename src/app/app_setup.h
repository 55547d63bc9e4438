#pragma once

#include <QApplication>

namespace keppora::app {

// Settings for the whole program, made once before any window: Qt's own texts in Chinese (a
// message box's button reads 确定), a Song face for the large font's "宋体", and a default font
// in pixels, since every caption has to fit a box of fixed pixel size.
void SetUpApplication(QApplication& application);

}  // namespace keppora::app
