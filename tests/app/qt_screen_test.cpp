// The counter operations' view of a window: text by role, focus, and message boxes.

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "app/window_test_support.h"
#include "platform/gui/qt_screen.h"

using keppora::gui::QtScreen;
using keppora::testing::Find;

namespace {

// One control of every kind the operations read and write.
class Controls {
  public:
    // Each control is created with the window as its parent, so the window owns and deletes them,
    // and Find can look them up by object name.
    Controls() {
        Add<QLineEdit>("line");
        Add<QPlainTextEdit>("plain");
        Add<QTextEdit>("rich");
        // Plain-text format makes the label show markup literally, which the text rows rely on.
        Add<QLabel>("label")->setTextFormat(Qt::PlainText);
        Add<QPushButton>("button");
        Add<QGroupBox>("group");
    }
    QWidget window;

  private:
    template <typename Control>
    Control* Add(const char* name) {
        auto* control = new Control(&window);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }
};

// What the user sees in the control.
QString Shown(QWidget* control) {
    // The casts are tried one kind at a time, and the first match decides which text property is
    // read.
    if (auto* c = qobject_cast<QLineEdit*>(control))
        return c->text();
    if (auto* c = qobject_cast<QPlainTextEdit*>(control))
        return c->toPlainText();
    if (auto* c = qobject_cast<QTextEdit*>(control))
        return c->toPlainText();
    if (auto* c = qobject_cast<QLabel*>(control))
        return c->text();
    if (auto* c = qobject_cast<QPushButton*>(control))
        return c->text();
    return qobject_cast<QGroupBox*>(control)->title();
}

}  // namespace

class QtScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void text_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("set");    // UTF-8, as the operations write it
        QTest::addColumn<QString>("shown");  // what the control then shows
        QTest::addColumn<QString>("read");   // what the operations read back
        // Single-line controls show and return the text exactly as set, markup included.
        for (const char* role : {"line", "label", "button", "group"}) {
            QTest::newRow(role) << role << "会员 <b>8880</b>"
                                << "会员 <b>8880</b>"
                                << "会员 <b>8880</b>";
        }
        // Multi-line controls show CRLF as a bare newline, while the screen reads it back with
        // CRLF, so line endings are converted both ways.
        for (const char* role : {"plain", "rich"}) {
            QTest::newRow(role) << role << "第一行\r\n+10积分 \r\n"
                                << "第一行\n+10积分 \n"
                                << "第一行\r\n+10积分 \r\n";
        }
        // Setting empty text must give empty text, both shown and read.
        QTest::newRow("empty") << "plain"
                               << ""
                               << ""
                               << "";
    }

    void text() {
        QFETCH(QString, role);
        QFETCH(QString, set);
        QFETCH(QString, shown);
        QFETCH(QString, read);
        Controls controls;
        QtScreen screen(controls.window);

        screen.SetText(role.toStdString(), set.toStdString());

        QCOMPARE(Shown(Find(controls.window, role.toStdString())), shown);
        QCOMPARE(QString::fromStdString(screen.Text(role.toStdString())), read);
    }

    void appendText_leavesTheCaretAfterIt() {
        Controls controls;
        QtScreen screen(controls.window);
        auto* line = Find<QLineEdit>(controls.window, "line");
        line->setText(QStringLiteral("88"));
        // The caret is put at the start first, so the check after AppendText proves the append
        // moved it to the end, position 4 of "8880".
        line->setCursorPosition(0);
        screen.AppendText("line", "80");
        QCOMPARE(line->text(), QStringLiteral("8880"));
        QCOMPARE(line->cursorPosition(), 4);

        auto* plain = Find<QPlainTextEdit>(controls.window, "plain");
        screen.SetText("plain", "原始备注");
        // Same for the multi-line control: the caret starts at the beginning and must end up after
        // the appended text.
        plain->moveCursor(QTextCursor::Start);
        screen.AppendText("plain", "\r\n+5积分 ");
        QCOMPARE(screen.Text("plain"), "原始备注\r\n+5积分 ");
        QVERIFY(plain->textCursor().atEnd());
    }

    void setFocus_movesTheKeyboardFocus() {
        Controls controls;
        QtScreen screen(controls.window);
        // The window is shown first, since a hidden window's widgets do not take the keyboard
        // focus.
        controls.window.show();
        screen.SetFocus("plain");
        QCOMPARE(controls.window.focusWidget(), Find(controls.window, "plain"));
        screen.SetFocus("line");
        QCOMPARE(controls.window.focusWidget(), Find(controls.window, "line"));
    }

    void unknownRole_readsEmptyAndWarns() {
        Controls controls;
        QtScreen screen(controls.window);
        // The test fails unless exactly this warning is emitted, and the message is then kept out
        // of the output.
        QTest::ignoreMessage(QtWarningMsg, "Keppora: no control named nosuchBox");
        QCOMPARE(screen.Text("nosuchBox"), "");
    }

    void messageBox_goesToTheTestHandler() {
        Controls controls;
        QtScreen screen(controls.window);
        // While the recorder exists, MessageBox calls go to it instead of opening a box, so no
        // modal wait happens.
        keppora::testing::MessageRecorder messages;
        screen.MessageBox("添加积分成功！", keppora::MessageKind::Information, "成功");
        QCOMPARE(messages.calls().size(), 1u);
        QCOMPARE(messages.calls()[0].text, "添加积分成功！");
        QCOMPARE(messages.calls()[0].kind, keppora::MessageKind::Information);
        QCOMPARE(messages.calls()[0].title, "成功");
    }

    void messageBox_showsAModalBoxWithOk_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        // Information and error boxes carry no icon, and only warnings get the warning icon.
        QTest::newRow("information")
            << int(keppora::MessageKind::Information) << int(QMessageBox::NoIcon);
        QTest::newRow("error") << int(keppora::MessageKind::Error) << int(QMessageBox::NoIcon);
        QTest::newRow("warning") << int(keppora::MessageKind::Warning) << int(QMessageBox::Warning);
    }

    void messageBox_showsAModalBoxWithOk() {
        QFETCH(int, kind);
        QFETCH(int, icon);
        Controls controls;
        QtScreen screen(controls.window);
        QMessageBox* seen = nullptr;
        QString text;
        QString title;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        // Runs inside the box's own wait: reads the box, then presses its button.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // If no modal box is active, nothing is read and the check on seen fails.
                if (seen == nullptr) {
                    return;
                }
                text = seen->text();
                title = seen->windowTitle();
                seenIcon = seen->icon();
                buttons = seen->buttons();
                seen->button(QMessageBox::Ok)->click();
            },
            Qt::QueuedConnection);

        screen.MessageBox("密码错误", static_cast<keppora::MessageKind>(kind), "提示");

        QVERIFY(seen != nullptr);
        QCOMPARE(text, QStringLiteral("密码错误"));
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(int(seenIcon), icon);
        // Exactly one button is expected, the Ok that was clicked.
        QCOMPARE(buttons.size(), 1);
    }
};

QTEST_MAIN(QtScreenTest)
#include "qt_screen_test.moc"
