#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "store/offline/offline_state.h"
#include "store/store.h"

namespace Ui {
class RefusedListWindow;
}

namespace keppora::app {

// Where the list is to be exported: a path, or empty when the person gave none. The file dialog
// has already asked whether to replace a file that is there.
using RefusedExportChooser = std::function<QString(QWidget& parent)>;

// Asks in a file dialog, suggesting a dated CSV file in the home folder.
QString AskForRefusedExportPath(QWidget& parent);

// 未能加上的积分: the additions this counter kept while the database was out of reach and the
// database then refused, oldest first, with the reason for each. They stay listed until a
// manager has dealt with one and says so (已处理, after the administrator password). 打印… and
// 导出… (CSV) give the list to take away. Not modal: the counter goes on working.
class RefusedListWindow final : public QWidget {
    Q_OBJECT

  public:
    // The password is checked by `store`, the counter's own.
    RefusedListWindow(OfflineCounter& offline, Store& store, RefusedExportChooser choosePath,
                      QWidget* parent = nullptr);
    ~RefusedListWindow() override;

    // Reads the list again and shows it. When it cannot be read, tells why and returns false.
    bool Refresh();

  private:
    void Print();
    void Export();
    void MarkDealtWith();

    std::unique_ptr<Ui::RefusedListWindow> ui_;
    OfflineCounter& offline_;
    Store& store_;
    RefusedExportChooser choosePath_;
    std::vector<RefusedAddition> shown_;
};

}  // namespace keppora::app
