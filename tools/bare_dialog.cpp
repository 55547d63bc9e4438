// The yardstick of scripts/startup-bench.sh: the least a Qt Widgets program does to show a
// dialog like Keppora's sign-in (a title, a password box and a button, in Chinese), with
// nothing of Keppora in it. The program's start-up is measured against this one's.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("请输入管理密码"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    layout->addWidget(new QPushButton(QStringLiteral("登陆"), &dialog));
    return dialog.exec();
}
