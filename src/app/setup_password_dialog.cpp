#include "app/setup_password_dialog.h"

#include <utility>

#include "platform/gui/edit_boxes.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "store/first_password.h"
#include "ui_setup_password_dialog.h"

namespace keppora::app {

SetupPasswordDialog::SetupPasswordDialog(StorePaths paths, std::function<void()> passwordSet)
    : ui_(std::make_unique<Ui::SetupPasswordDialog>()),
      paths_(std::move(paths)),
      passwordSet_(std::move(passwordSet)) {
    ui_->setupUi(this);
    gui::SetUpEditBoxes(*this);
    ui_->dataFolderLabel->setText(gui::ToQString(paths_.dataFolder));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui_->newPasswordBox->setFocus();
    connect(ui_->setPasswordButton, &QPushButton::clicked, this, &SetupPasswordDialog::SetPassword);
}

SetupPasswordDialog::~SetupPasswordDialog() = default;

void SetupPasswordDialog::SetPassword() {
    const std::string password = ui_->newPasswordBox->text().toStdString();
    if (password.empty()) {
        gui::MessageBox(kEmptyPasswordMessage, kMessageOk, kErrorTitle);
        return;
    }
    if (ui_->repeatPasswordBox->text().toStdString() != password) {
        gui::MessageBox("两次输入的密码不一样", kMessageOk, kErrorTitle);
        return;
    }
    if (Status saved = SetFirstPassword(paths_, password); !saved.ok()) {
        gui::MessageBox(saved.reason(), kMessageOk, kErrorTitle);
        return;
    }
    passwordSet_();
    gui::DestroyWindow(*this);
}

}  // namespace keppora::app
