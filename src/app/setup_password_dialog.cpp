/*
 * Runs the first-start dialog that sets the administrator password. The dialog carries only the
 * store it writes to and the callback to run afterwards. Clicking the button checks the typed
 * password in a fixed order: not empty, not too long, then the same as the repeat, and then the
 * store saves it. Any refusal shows an error and leaves the dialog open for another try.
 */
#include "app/setup_password_dialog.h"

#include <utility>

#include "counter/counter_messages.h"
#include "platform/gui/edit_boxes.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "store/password_length.h"
#include "ui_setup_password_dialog.h"

namespace keppora::app {

SetupPasswordDialog::SetupPasswordDialog(Store& store, std::function<void()> passwordSet)
    : ui_(std::make_unique<Ui::SetupPasswordDialog>()),
      store_(store),
      passwordSet_(std::move(passwordSet)) {
    ui_->setupUi(this);
    gui::SetUpEditBoxes(*this);
    ui_->dataFolderLabel->setText(gui::ToQString(store_.Describe()));
    // With a fixed size constraint, the dialog takes its layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui_->newPasswordBox->setFocus();
    connect(ui_->setPasswordButton, &QPushButton::clicked, this, &SetupPasswordDialog::SetPassword);
}

SetupPasswordDialog::~SetupPasswordDialog() = default;

void SetupPasswordDialog::SetPassword() {
    const std::string password = ui_->newPasswordBox->text().toStdString();
    if (password.empty()) {
        gui::MessageBox(kEmptyPasswordMessage, MessageKind::Error, kErrorTitle);
        return;
    }
    if (PasswordTooLong(password)) {
        gui::MessageBox(kPasswordTooLongMessage, MessageKind::Error, kErrorTitle);
        return;
    }
    if (ui_->repeatPasswordBox->text().toStdString() != password) {
        gui::MessageBox("两次输入的密码不一样", MessageKind::Error, kErrorTitle);
        return;
    }
    // A store refusal is shown with the store's own reason, and nothing further happens.
    if (Status saved = store_.SetFirstPassword(password); !saved.ok()) {
        gui::MessageBox(saved.reason(), MessageKind::Error, kErrorTitle);
        return;
    }
    // passwordSet_ runs only after the store has accepted the password, and before the window is
    // destroyed.
    passwordSet_();
    gui::DestroyWindow(*this);
}

}  // namespace keppora::app
