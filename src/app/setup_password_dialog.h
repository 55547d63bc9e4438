#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "store/store.h"

namespace Ui {
class SetupPasswordDialog;
}

namespace keppora::app {

// The first start: a data folder with no administrator password yet. The password typed twice
// is saved, passwordSet runs and the dialog closes as accepted; a refusal is told and the
// dialog stays. Any other way out rejects it, having written nothing.
class SetupPasswordDialog final : public QDialog {
    Q_OBJECT

  public:
    SetupPasswordDialog(Store& store, std::function<void()> passwordSet);
    ~SetupPasswordDialog() override;

  private:
    void SetPassword();

    std::unique_ptr<Ui::SetupPasswordDialog> ui_;
    Store& store_;
    std::function<void()> passwordSet_;
};

}  // namespace keppora::app
