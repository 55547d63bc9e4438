#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "store/shop_report.h"
#include "store/store.h"

namespace Ui {
class ReportWindow;
}

namespace keppora::app {

// Where an export is to go: a path, or empty when the person gave none. The file dialog has
// already asked whether to replace a file that is there.
using ExportPathChooser = std::function<QString(QWidget& parent, ExportKind kind)>;

// Asks in a file dialog, suggesting a dated name in the home folder: a workbook (.xlsx) first,
// or CSV.
QString AskForExportPath(QWidget& parent, ExportKind kind);

// The shop at a glance (统计): the figures of the member file and the ledger, the members with
// the most points, and the points added per day over the last 30 days as a chart and a table.
// Not modal: the counter goes on working while it is open. 导出… writes either file as a workbook
// or as CSV.
class ReportWindow final : public QWidget {
    Q_OBJECT

  public:
    ReportWindow(Store& store, ExportPathChooser choosePath, QWidget* parent = nullptr);
    ~ReportWindow() override;

    // Reads the files again and shows what they hold now. When they cannot be read, tells why
    // and returns false.
    bool Refresh();

  private:
    // The shops to choose from, kept as they were when none can be read; the choice shows only
    // for a chain.
    void ListShops();
    void Show(const ShopReport& report);
    void Export(ExportKind kind);

    std::unique_ptr<Ui::ReportWindow> ui_;
    Store& store_;
    ExportPathChooser choosePath_;
};

}  // namespace keppora::app
