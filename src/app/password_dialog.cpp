#include "app/password_dialog.h"

#include <utility>

#include "platform/gui/edit_boxes.h"
#include "platform/gui/message_box.h"
#include "platform/gui/windows.h"
#include "platform/screen.h"
#include "store/member_file.h"
#include "ui_password_dialog.h"

namespace keppora::app {

PasswordDialog::PasswordDialog(StorePaths paths, std::function<void()> signedIn)
    : ui_(std::make_unique<Ui::PasswordDialog>()),
      paths_(std::move(paths)),
      signedIn_(std::move(signedIn)) {
    ui_->setupUi(this);
    gui::SetUpEditBoxes(*this);
    move(50, 50);
    connect(ui_->signInButton, &QPushButton::clicked, this, &PasswordDialog::SignIn);
}

PasswordDialog::~PasswordDialog() = default;

void PasswordDialog::SignIn() {
    // Read anew at every click, so a change to the member file counts at once.
    const Result<MemberFile> members = ReadMemberFile(paths_);
    if (!members.ok()) {
        // Never the empty password: an unreadable file is not a missing one.
        gui::MessageBox(std::string(kUnreadableMemberFile) + members.reason(), kMessageOk,
                        kErrorTitle);
        return;
    }
    if (members->PasswordMatches(ui_->passwordBox->text().toStdString())) {
        signedIn_();
        gui::DestroyWindow(*this);
        return;
    }
    gui::MessageBox("密码错误", kMessageOkWarning, "提示");
}

}  // namespace keppora::app
