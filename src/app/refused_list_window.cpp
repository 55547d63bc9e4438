/*
 * Shows the refused offline additions in a non-modal window. Refresh reads them from offline_ into
 * shown_, and shown_ is the one copy the table, printing and CSV export use. So Print and Export
 * give the list as last refreshed, not as stored now. MarkDealtWith asks for the administrator
 * password through store_, dismisses the selected addition by its key and refreshes.
 * AskForRefusedExportPath is one chooser that can be given to the constructor.
 */
#include "app/refused_list_window.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <utility>

#include "app/password_dialog.h"
#include "app/refused_export.h"
#include "counter/counter_messages.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "store/csv_export.h"
#include "ui_refused_list_window.h"

namespace keppora::app {
namespace {

// Column indices for the table and the header setup. The key has no column; it is kept only in
// shown_.
enum Column { kTime, kCard, kPoints, kReason };

// AlignVCenter is always added, so AlignRight gives right-aligned, vertically centred text. The
// new item has no owner until setItem hands it to the table.
QTableWidgetItem* Cell(const std::string& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(gui::ToQString(text));
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

// The list on paper: a heading, when it was printed, and the table the window shows.
QString PrintedHtml(const std::vector<RefusedAddition>& refused) {
    QString html =
        QStringLiteral("<h2>未能加上的积分</h2><p>打印时间：%1，共 %2 笔</p>")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
            .arg(refused.size());
    html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
        "<tr><th>时间</th><th>卡号</th><th>积分</th><th>原因</th></tr>");
    // Each field is HTML-escaped, so a reason containing < or & prints as text and not as markup.
    for (const RefusedAddition& addition : refused) {
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td>%4</td></tr>")
                .arg(gui::ToQString(ToText(addition.time)).toHtmlEscaped(),
                     gui::ToQString(addition.card).toHtmlEscaped(),
                     gui::ToQString(addition.points).toHtmlEscaped(),
                     gui::ToQString(addition.reason).toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

// The suggested name carries today's date in ISO form. An empty result, on cancel or when no file
// was picked, makes Export do nothing.
QString AskForRefusedExportPath(QWidget& parent) {
    const QString name =
        QStringLiteral("未能加上的积分-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate));
    QFileDialog dialog(&parent, QStringLiteral("导出未能加上的积分"), QDir::home().filePath(name),
                       QStringLiteral("CSV 文件 (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets .csv.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

// Qt::Window makes this a separate top-level window even though it has a parent.
RefusedListWindow::RefusedListWindow(OfflineCounter& offline, Store& store,
                                     RefusedExportChooser choosePath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::RefusedListWindow>()),
      offline_(offline),
      store_(store),
      choosePath_(std::move(choosePath)) {
    ui_->setupUi(this);
    QHeaderView& header = *ui_->refusedTable->horizontalHeader();
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents except the reason, which takes the remaining width.
    header.setSectionResizeMode(kReason, QHeaderView::Stretch);
    connect(ui_->printButton, &QPushButton::clicked, this, &RefusedListWindow::Print);
    connect(ui_->exportButton, &QPushButton::clicked, this, &RefusedListWindow::Export);
    connect(ui_->dealtWithButton, &QPushButton::clicked, this, &RefusedListWindow::MarkDealtWith);
    connect(ui_->closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Dealt-with is possible only while something is selected.
    connect(ui_->refusedTable, &QTableWidget::itemSelectionChanged, this, [this] {
        ui_->dealtWithButton->setEnabled(!ui_->refusedTable->selectedItems().isEmpty());
    });
}

RefusedListWindow::~RefusedListWindow() = default;

// On a read failure, shown_ and the table keep what they showed before.
bool RefusedListWindow::Refresh() {
    Result<std::vector<RefusedAddition>> refused = offline_.Refused();
    if (!refused.ok()) {
        gui::MessageBox("无法读取未能加上的积分：" + refused.reason(), MessageKind::Warning,
                        kErrorTitle);
        return false;
    }
    shown_ = std::move(refused).value();
    QTableWidget& table = *ui_->refusedTable;
    table.clearSelection();
    // Extra rows are dropped by setRowCount; every cell left is then replaced by a new item.
    table.setRowCount(static_cast<int>(shown_.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const RefusedAddition& addition = shown_[static_cast<std::size_t>(row)];
        table.setItem(row, kTime, Cell(ToText(addition.time)));
        table.setItem(row, kCard, Cell(addition.card));
        table.setItem(row, kPoints, Cell(addition.points, Qt::AlignRight));
        table.setItem(row, kReason, Cell(addition.reason));
    }
    ui_->countLabel->setText(shown_.empty() ? QStringLiteral("没有未能加上的积分。")
                                            : QStringLiteral("共 %1 笔").arg(shown_.size()));
    // An empty list gives nothing to print or export.
    ui_->printButton->setEnabled(!shown_.empty());
    ui_->exportButton->setEnabled(!shown_.empty());
    ui_->dealtWithButton->setEnabled(false);
    return true;
}

void RefusedListWindow::Print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QTextDocument document;
    document.setHtml(PrintedHtml(shown_));
    document.print(&printer);
}

// WriteCsv gets true where the terminal export passes --force, because the chooser's dialog has
// already asked about replacing a file.
void RefusedListWindow::Export() {
    const QString path = choosePath_(*this);
    if (path.isEmpty()) {
        return;
    }
    const std::string file = path.toStdString();
    CsvContent content;
    content.bytes = RefusedCsv(shown_);
    const Result<Exported> written = WriteCsv(content, file, true);
    if (!written.ok()) {
        gui::MessageBox("无法导出：" + written.reason(), MessageKind::Warning, kErrorTitle);
        return;
    }
    gui::MessageBox("已导出 " + std::to_string(shown_.size()) + " 笔：" + file,
                    MessageKind::Information, "导出");
}

// Only a manager says a refused addition is dealt with: it leaves the list for good, and is
// never added to the card.
void RefusedListWindow::MarkDealtWith() {
    // currentRow is -1 when no row is current. The size check keeps the index inside shown_.
    const int row = ui_->refusedTable->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) {
        return;
    }
    // The key is copied because Refresh is public and may replace shown_ while the password dialog
    // is open.
    const std::string key = shown_[static_cast<std::size_t>(row)].key;
    // When LoadWindow returns false, nothing is dismissed.
    PasswordDialog password(store_, [] {});
    if (!gui::LoadWindow(password)) {
        return;
    }
    if (const Status dismissed = offline_.Dismiss(key); !dismissed.ok()) {
        gui::MessageBox("无法去掉这一笔：" + dismissed.reason(), MessageKind::Warning, kErrorTitle);
    }
    // Refresh runs whether Dismiss succeeded or failed, so the table shows what offline_ now
    // holds.
    Refresh();
}

}  // namespace keppora::app
