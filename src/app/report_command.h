#pragma once

namespace keppora::app {

class MainWindow;

// Ctrl+T in the counter's window opens 统计, the shop at a glance, beside it. There is one such
// window at a time: Ctrl+T again reads the files anew and brings it to the front.
void AddReportCommand(MainWindow& window);

}  // namespace keppora::app
