/*
 * Builds the 统计 window and keeps it filled from the store. Refresh first rebuilds the shop list,
 * then reads today's report for the whole chain or for the chosen shop, and Show spreads that
 * report over the labels, the two member tables, the daily table and the chart. Export gets a path
 * from the injected chooser, has the store write the members or the ledger there, and reports the
 * outcome in a message box. AskForExportPath is a chooser of that shape, built on a save dialog.
 * The shop choice stays hidden until ListShops finds shops, and picking another shop runs Refresh
 * again.
 */
#include "app/report_window.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <utility>

#include "app/points_per_day_chart.h"
#include "counter/counter_messages.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/screen.h"
#include "store/report_text.h"
#include "ui_report_window.h"

namespace keppora::app {
namespace {

// The new item is passed straight to setItem, and the table then owns it. The given horizontal
// alignment is always combined with vertical centring.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem* NumberCell(const QString& text) {
    return Cell(text, Qt::AlignRight);
}

// Setting the row count first drops any rows left over from a longer earlier list, and an empty
// list leaves no rows at all. The columns are card, name and points, with the points aligned
// right.
void FillMembers(QTableWidget& table, const std::vector<ReportedMember>& members) {
    table.setRowCount(static_cast<int>(members.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const ReportedMember& member = members[static_cast<std::size_t>(row)];
        table.setItem(row, 0, Cell(gui::ToQString(member.card)));
        table.setItem(row, 1, Cell(gui::ToQString(member.name)));
        table.setItem(row, 2, NumberCell(gui::ToQString(member.points)));
    }
}

// Card and points as wide as they need, the name the rest.
void SetMemberColumns(QTableWidget& table) {
    // The general ResizeToContents mode must be set before the override for column 1, or it would
    // undo the stretch. Turning off last-section stretch keeps the points column at its contents'
    // width.
    QHeaderView& header = *table.horizontalHeader();
    header.setStretchLastSection(false);
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
    header.setSectionResizeMode(1, QHeaderView::Stretch);
}

// With 120 entries and 3 unreadable lines, this gives "120 行；另有 3 行无法识别，没有计入". With no unreadable
// lines, it gives only "120 行". Without a ledger file, no count is shown at all.
QString LedgerText(const ShopReport& report) {
    if (!report.ledgerExists) {
        return QStringLiteral("没有账目文件");
    }
    QString text = QStringLiteral("%1 行").arg(report.ledgerEntries);
    if (report.unreadableLines > 0) {
        text += QStringLiteral("；另有 %1 行无法识别，没有计入").arg(report.unreadableLines);
    }
    return text;
}

}  // namespace

// The suggested name is "会员-" or "账目-", then today's date in ISO form, then ".xlsx", placed in the
// home folder. The workbook filter is listed first, so it is the one chosen when the dialog opens.
QString AskForExportPath(QWidget& parent, ExportKind kind) {
    const bool members = kind == ExportKind::Members;
    const QString name = (members ? QStringLiteral("会员") : QStringLiteral("账目")) +
                         QStringLiteral("-%1.xlsx").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString workbook = QStringLiteral("Excel 工作簿 (*.xlsx)");
    const QString csv = QStringLiteral("CSV 文件 (*.csv)");
    QFileDialog dialog(&parent, members ? QStringLiteral("导出会员") : QStringLiteral("导出账目"),
                       QDir::home().filePath(name), workbook + QStringLiteral(";;") + csv);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // A name typed without its ending gets the one of the chosen type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    });
    // A cancelled dialog or one with no file selected yields an empty string, which Export takes
    // as "write nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

ReportWindow::ReportWindow(Store& store, ExportPathChooser choosePath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::ReportWindow>()),
      store_(store),
      choosePath_(std::move(choosePath)) {
    ui_->setupUi(this);
    ui_->storeLabel->setText(gui::ToQString(store_.Describe()));  // the folder or the database
    // The menu is parented to the window, so it is deleted along with it. Each action runs Export
    // with its kind.
    auto* exports = new QMenu(this);
    exports
        ->addAction(QStringLiteral("会员（卡号、姓名、手机、积分）…"), this,
                    [this] { Export(ExportKind::Members); })
        ->setObjectName(QStringLiteral("exportMembersAction"));
    exports
        ->addAction(QStringLiteral("账目（日期、时间、积分）…"), this,
                    [this] { Export(ExportKind::Ledger); })
        ->setObjectName(QStringLiteral("exportLedgerAction"));
    ui_->exportButton->setMenu(exports);
    SetMemberColumns(*ui_->topTable);
    SetMemberColumns(*ui_->notWholeTable);
    ui_->dailyTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The list of members whose points are not whole is shown or hidden by the button's checked
    // state, so unchecking the button hides it.
    connect(ui_->listNotWholeButton, &QPushButton::toggled, ui_->notWholeTable,
            &QWidget::setVisible);
    connect(ui_->closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Both the shop caption and the shop choice stay hidden until ListShops has found at least one
    // shop.
    ui_->shopCaption->hide();
    ui_->shopChoice->hide();
    // ListShops blocks this signal while it rebuilds the list, so rebuilding does not set off a
    // second Refresh from inside the first.
    connect(ui_->shopChoice, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
}

ReportWindow::~ReportWindow() = default;

// When the shop list cannot be read, the function returns before touching the combo box, so the
// earlier entries and visibility remain.
void ReportWindow::ListShops() {
    const Result<std::vector<std::string>> shops = store_.ListShops();
    if (!shops.ok()) {
        return;
    }
    QComboBox& choice = *ui_->shopChoice;
    // Index 0 is the whole-chain entry, so a name is only remembered when a single shop was
    // chosen.
    const QString chosen = choice.currentIndex() > 0 ? choice.currentText() : QString();
    const QSignalBlocker quiet(choice);
    choice.clear();
    choice.addItem(QStringLiteral("整个连锁（全部门店）"));
    for (const std::string& shop : *shops) {
        choice.addItem(gui::ToQString(shop));
    }
    // findText returns -1 when the remembered shop is no longer listed, and max turns that into 0,
    // the whole chain. An empty name also ends at 0.
    choice.setCurrentIndex(std::max(0, choice.findText(chosen)));
    ui_->shopCaption->setVisible(!shops->empty());
    choice.setVisible(!shops->empty());
}

// ListShops runs first, so the index read below refers to the list as it is now. When reading
// fails, the figures already on screen stay as they were.
bool ReportWindow::Refresh() {
    ListShops();
    const QComboBox& choice = *ui_->shopChoice;
    const Result<ShopReport> report =
        choice.currentIndex() > 0
            ? store_.ReadReportOfShop(Today(), choice.currentText().toStdString())
            : store_.ReadReport(Today());
    if (!report.ok()) {
        gui::MessageBox("无法统计：" + report.reason(), MessageKind::Warning, kErrorTitle);
        return false;
    }
    Show(*report);
    return true;
}

void ReportWindow::Show(const ShopReport& report) {
    ui_->memberCountLabel->setText(QString::number(report.members));
    ui_->outstandingPointsLabel->setText(QString::number(report.outstandingPoints));
    ui_->notWholeCountLabel->setText(QString::number(report.notWhole.size()));
    // Unchecking the button when the list is empty also hides the table, through the toggled
    // connection.
    ui_->listNotWholeButton->setEnabled(!report.notWhole.empty());
    if (report.notWhole.empty()) {
        ui_->listNotWholeButton->setChecked(false);
    }
    ui_->ledgerLabel->setText(LedgerText(report));
    FillMembers(*ui_->notWholeTable, report.notWhole);
    FillMembers(*ui_->topTable, report.top);

    // Today first, where the table opens.
    QTableWidget& days = *ui_->dailyTable;
    // Row 0 takes the last entry of report.days, and each following row takes the entry before it.
    // The chart gets the days in their own order.
    days.setRowCount(static_cast<int>(report.days.size()));
    int row = 0;
    for (auto day = report.days.rbegin(); day != report.days.rend(); ++day, ++row) {
        days.setItem(row, 0, Cell(ShortDayText(day->day)));
        days.setItem(row, 1, NumberCell(QString::number(day->points)));
    }
    days.scrollToTop();
    ui_->dailyChart->ShowDays(report.days);
}

// An empty path means the person gave none, so nothing is written and nothing is said. On success,
// the note about members whose points are not whole is added on its own line, but only when it has
// text.
void ReportWindow::Export(ExportKind kind) {
    const QString path = choosePath_(*this, kind);
    if (path.isEmpty()) {
        return;
    }
    const std::string file = path.toStdString();
    const Result<Exported> written = store_.Export(kind, file, true);
    if (!written.ok()) {
        gui::MessageBox("无法导出：" + written.reason(), MessageKind::Warning, kErrorTitle);
        return;
    }
    std::string told = ExportedText(kind, *written, file);
    if (const std::string note = NotWholeNote(written->notWhole); !note.empty()) {
        told += "\n" + note;
    }
    gui::MessageBox(told, MessageKind::Information, "导出");
}

}  // namespace keppora::app
