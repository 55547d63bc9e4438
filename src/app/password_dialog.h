#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "store/store.h"

namespace Ui {
class PasswordDialog;
}

namespace keppora::app {

// The administrator sign-in. A right password runs signedIn and then closes the dialog as
// accepted; a wrong one is told and the dialog stays as it was. Any other way out (close box,
// Alt+F4, Escape, the window manager) rejects it.
class PasswordDialog final : public QDialog {
    Q_OBJECT

  public:
    PasswordDialog(Store& store, std::function<void()> signedIn);
    ~PasswordDialog() override;

  private:
    void SignIn();

    std::unique_ptr<Ui::PasswordDialog> ui_;
    Store& store_;
    std::function<void()> signedIn_;
};

}  // namespace keppora::app
