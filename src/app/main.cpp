#include <QApplication>

#include "app/app_setup.h"
#include "app/counter_operations.h"
#include "app/instance_lock.h"
#include "app/main_window.h"
#include "counter/add_points.h"
#include "counter/enrol_member.h"
#include "counter/look_up_card.h"
#include "counter/redeem_points.h"
#include "platform/files.h"
#include "platform/gui/message_box.h"
#include "platform/screen.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    keppora::app::SetUpApplication(application);

    const std::string dataFolder = keppora::RunDirectory();
    const std::unique_ptr<QLockFile> running = keppora::app::LockDataFolder(dataFolder);
    if (!running) {
        keppora::gui::MessageBox(keppora::app::kAlreadyRunningMessage, keppora::kMessageOkWarning,
                                 "提示");
        return 1;
    }

    keppora::app::MainWindow window(dataFolder, {&keppora::LookUpCard, &keppora::AddPoints,
                                                 &keppora::RedeemPoints, &keppora::EnrolMember});
    if (!window.StartUp()) {
        return 0;  // the password dialog was closed: end at once, showing and writing nothing
    }
    return QApplication::exec();  // until MainWindow is closed
}
