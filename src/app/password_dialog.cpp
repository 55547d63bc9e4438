#include "app/password_dialog.h"

#include <utility>

#include "counter/counter_messages.h"
#include "platform/gui/edit_boxes.h"
#include "platform/gui/message_box.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "ui_password_dialog.h"

namespace keppora::app {

PasswordDialog::PasswordDialog(Store& store, std::function<void()> signedIn)
    : ui_(std::make_unique<Ui::PasswordDialog>()), store_(store), signedIn_(std::move(signedIn)) {
    ui_->setupUi(this);
    gui::SetUpEditBoxes(*this);
    move(50, 50);
    connect(ui_->signInButton, &QPushButton::clicked, this, &PasswordDialog::SignIn);
}

PasswordDialog::~PasswordDialog() = default;

void PasswordDialog::SignIn() {
    // Read anew at every click, so a change to the member file counts at once.
    const Result<bool> matches = store_.PasswordMatches(ui_->passwordBox->text().toStdString());
    if (!matches.ok()) {
        // Never the empty password: an unreadable file is not a missing one.
        gui::MessageBox(matches.reason(), MessageKind::Error, kErrorTitle);
        return;
    }
    if (*matches) {
        signedIn_();
        gui::DestroyWindow(*this);
        return;
    }
    gui::MessageBox("密码错误", MessageKind::Warning, "提示");
}

}  // namespace keppora::app
