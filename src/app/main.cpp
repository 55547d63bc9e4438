#include <QApplication>

#include "app/app_setup.h"
#include "app/counter_operations.h"
#include "app/main_window.h"
#include "counter/add_points.h"
#include "counter/enrol_member.h"
#include "counter/look_up_card.h"
#include "counter/redeem_points.h"
#include "platform/files.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    keppora::app::SetUpApplication(application);

    keppora::app::MainWindow window(
        keppora::RunDirectory(),
        {&keppora::LookUpCard, &keppora::AddPoints, &keppora::RedeemPoints, &keppora::EnrolMember});
    if (!window.StartUp()) {
        return 0;  // the password dialog was closed: end at once, showing and writing nothing
    }
    return QApplication::exec();  // until MainWindow is closed
}
