#include "app/report_command.h"

#include <QKeySequence>

#include "app/main_window.h"
#include "app/report_window.h"

namespace keppora::app {
namespace {

void OpenReportWindow(MainWindow& window) {
    auto* report = window.findChild<ReportWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (report == nullptr) {
        report = new ReportWindow(window.paths(), &AskForCsvPath, &window);
    }
    if (!report->Refresh()) {
        report->hide();  // figures that could not be read again would mislead
        return;
    }
    report->show();
    report->raise();
    report->activateWindow();
}

}  // namespace

void AddReportCommand(MainWindow& window) {
    // No menu text: the command is not one of CardEntryBox's menu items.
    window.AddCommand(QString(), QKeySequence(Qt::CTRL | Qt::Key_T),
                      [&window] { OpenReportWindow(window); });
}

}  // namespace keppora::app
