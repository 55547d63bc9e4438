// MainWindow as a person meets it: which controls it has and what they say, the order the Tab
// key walks them in, that none hides another or lies outside the window, and the set-apart
// labels and link.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/maker_link.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "platform/gui/qt_screen.h"
#include "platform/gui/qt_text.h"

using keppora::app::MainWindow;
using keppora::gui::ToQString;
using keppora::testing::Find;
namespace role = keppora::role;

namespace {

struct Control {
    std::string_view role;
    const char* kind;     // the Qt class it is, or inherits
    const char* caption;  // caption or initial content; nullptr: not compared
};

// clang-format off
const Control kControls[] = {
    {role::kCardEntryLabel, "QLabel", "输入卡号："},
    {role::kCardEntryBox, "QLineEdit", "8880"},
    {role::kLookUpButton, "QPushButton", "登陆"},
    {role::kPointsToAddLabel, "QLabel", "积分："},
    {role::kPointsToAddBox, "QLineEdit", ""},
    {role::kAddPointsButton, "QPushButton", "增加积分"},
    {role::kPointsCaption, "QLabel", "积分："},
    {role::kPointsBanner, "QLabel", ""},
    {role::kClockLabel, "QLabel", "当前时间："},
    {role::kCardInfoGroup, "QGroupBox", "积分卡信息"},
    {role::kCardLabel, "QLabel", "卡号："},
    {role::kCardBox, "QLineEdit", ""},
    {role::kNameLabel, "QLabel", "姓名："},
    {role::kNameBox, "QLineEdit", ""},
    {role::kPhoneLabel, "QLabel", "手机："},
    {role::kPhoneBox, "QLineEdit", ""},
    {role::kHistoryLabel, "QLabel", "备注："},
    {role::kHistoryBox, "QPlainTextEdit", ""},
    {role::kRedemptionGroup, "QGroupBox", "兑换信息"},
    {role::kCurrentPointsLabel, "QLabel", "当前积分："},
    {role::kCurrentPointsBox, "QLineEdit", ""},
    {role::kRequiredPointsLabel, "QLabel", "需要积分："},
    {role::kRequiredPointsBox, "QLineEdit", ""},
    {role::kItemLabel, "QLabel", "兑换物品："},
    {role::kItemBox, "QLineEdit", ""},
    {role::kRedeemButton, "QPushButton", "确定兑换"},
    {role::kEnrolGroup, "QGroupBox", "添加会员"},
    {role::kNewCardLabel, "QLabel", "卡号："},
    {role::kNewCardBox, "QLineEdit", ""},
    {role::kNewNameLabel, "QLabel", "姓名："},
    {role::kNewNameBox, "QLineEdit", ""},
    {role::kNewPhoneLabel, "QLabel", "手机："},
    {role::kNewPhoneBox, "QLineEdit", ""},
    {role::kOpeningPointsLabel, "QLabel", "积分："},
    {role::kOpeningPointsBox, "QLineEdit", ""},
    {role::kNewRemarkLabel, "QLabel", "备注："},
    {role::kNewRemarkBox, "QPlainTextEdit", ""},
    {role::kEnrolButton, "QPushButton", "添加会员"},
    {role::kNoticeLabel, "QLabel", "注意：不拿会员卡，先问姓名确认！"},
    {role::kStatusLine, "QLabel", ""},
    {role::kMakerLink, "QLabel", nullptr},
};
// clang-format on

const Control& ControlOf(const QString& name) {
    for (const Control& control : kControls) {
        if (name == ToQString(control.role)) {
            return control;
        }
    }
    qFatal("no such control");
}

// The controls a person sees: the window's own widgets and those of its group boxes.
QList<QWidget*> VisibleControls(QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible()) {
            continue;
        }
        controls.append(child);
        if (qobject_cast<QGroupBox*>(child) != nullptr) {
            for (QWidget* inner : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (inner->isVisible()) {
                    controls.append(inner);
                }
            }
        }
    }
    return controls;
}

// Labels paint no background, so where the boxes of two labels meet in a sliver (the points
// caption, the banner and the clock stand so) neither hides the other's text.
bool LabelsMeetInASliver(const QWidget& a, const QWidget& b, const QRect& overlap) {
    const auto transparentLabel = [](const QWidget& control) {
        return control.inherits("QLabel") && !control.autoFillBackground();
    };
    constexpr int kSliver = 4;
    return transparentLabel(a) && transparentLabel(b) &&
           std::min(overlap.width(), overlap.height()) <= kSliver;
}

QRect InWindow(QWidget& window, const QWidget& control) {
    return QRect(control.mapTo(&window, QPoint(0, 0)), control.size());
}

QString PlainText(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

}  // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<MainWindow>(dir_.path().toStdString(),
                                               keppora::app::CounterOperations{});
    }
    void cleanup() { window_.reset(); }

    void window_isHiddenFixedAndTitled() {
        MainWindow& window = *window_;
        QVERIFY(!window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Keppora"));
        QCOMPARE(window.size(), QSize(784, 464));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        const QIcon icon = window.windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(48, 48)));
        const QImage image = icon.pixmap(QSize(48, 48)).toImage();
        QCOMPARE(image.size(), QSize(48, 48));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image.depth(), 32);
    }

    void controls_data() {
        QTest::addColumn<QString>("role");
        for (const Control& control : kControls) {
            QTest::newRow(control.role.data()) << ToQString(control.role);
        }
    }

    void controls() {
        QFETCH(QString, role);
        const Control& row = ControlOf(role);
        MainWindow& window = *window_;
        window.show();
        QWidget* control = Find(window, role.toStdString());
        QVERIFY(control != nullptr);

        QVERIFY2(control->inherits(row.kind), control->metaObject()->className());
        QVERIFY(control->isVisible());
        QVERIFY(control->isEnabled());
        // Labels whose caption the program changes are heard by their caption; every other
        // control has a fixed name.
        const bool captionChanges = role == ToQString(role::kPointsBanner) ||
                                    role == ToQString(role::kClockLabel) ||
                                    role == ToQString(role::kStatusLine);
        QCOMPARE(control->accessibleName().isEmpty(), captionChanges);
        if (row.caption != nullptr) {
            keppora::gui::QtScreen screen(window);
            QCOMPARE(screen.Text(row.role), std::string(row.caption));
        }

        // The mouse reaches the control at its middle: no group box or neighbour lies over it.
        if (!control->inherits("QGroupBox")) {
            const QPoint middle = control->mapTo(&window, control->rect().center());
            QWidget* hit = window.childAt(middle);
            QVERIFY2(hit == control || control->isAncestorOf(hit),
                     qPrintable(hit ? hit->objectName() : QStringLiteral("nothing")));
        }
    }

    void visibleControls_areExactlyTheTable() {
        window_->show();
        QSet<QString> seen;
        for (QWidget* control : VisibleControls(*window_)) {
            seen.insert(control->objectName());
        }
        QSet<QString> table;
        for (const Control& control : kControls) {
            table.insert(ToQString(control.role));
        }
        QCOMPARE(seen, table);
    }

    // Each control has room of its own inside the window; only a group box holds others.
    void controls_neitherOverlapNorLeaveTheWindow() {
        MainWindow& window = *window_;
        window.show();
        const QList<QWidget*> controls = VisibleControls(window);
        for (QWidget* control : controls) {
            QVERIFY2(window.rect().contains(InWindow(window, *control)),
                     qPrintable(control->objectName()));
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QRect a = InWindow(window, *controls[i]);
                const QRect b = InWindow(window, *controls[j]);
                const bool groupHoldsOther =
                    (controls[i]->inherits("QGroupBox") && a.contains(b)) ||
                    (controls[j]->inherits("QGroupBox") && b.contains(a));
                QVERIFY2(groupHoldsOther ||
                             LabelsMeetInASliver(*controls[i], *controls[j], a & b) ||
                             !a.intersects(b),
                         qPrintable(controls[i]->objectName() + QStringLiteral(" / ") +
                                    controls[j]->objectName()));
            }
        }
    }

    // Tab walks the counter's path first (card, look-up, points, add), then each group's boxes
    // from top to bottom and its button last; labels and the link are passed over.
    void tabKey_walksTheCountersPath() {
        MainWindow& window = *window_;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const std::vector<std::string_view> path = {
            role::kCardEntryBox,      role::kLookUpButton, role::kPointsToAddBox,
            role::kAddPointsButton,   role::kCardBox,      role::kNameBox,
            role::kPhoneBox,          role::kHistoryBox,   role::kCurrentPointsBox,
            role::kRequiredPointsBox, role::kItemBox,      role::kRedeemButton,
            role::kNewCardBox,        role::kNewNameBox,   role::kNewPhoneBox,
            role::kOpeningPointsBox,  role::kNewRemarkBox, role::kEnrolButton,
        };
        QStringList walked;
        Find(window, path.front())->setFocus();
        for (std::size_t step = 0; step <= path.size(); ++step) {
            walked.append(window.focusWidget()->objectName());
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        }
        QStringList expected;
        for (std::string_view name : path) {
            expected.append(ToQString(name));
        }
        expected.append(ToQString(path.front()));  // and round again
        QCOMPARE(walked, expected);
    }

    void editBoxes_haveNamesThatTellThemApart() {
        QSet<QString> names;
        int boxes = 0;
        for (const Control& row : kControls) {
            QWidget* control = Find(*window_, row.role);
            if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
                ++boxes;
                names.insert(control->accessibleName() + u'/' + control->accessibleDescription());
            }
        }
        QCOMPARE(boxes, 14);
        QCOMPARE(names.size(), boxes);
    }

    void setApartLabels_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("largeFont");
        QTest::newRow("pointsCaption") << "pointsCaption" << QColor(255, 0, 0) << true;
        QTest::newRow("pointsBanner") << "pointsBanner" << QColor(255, 0, 0) << true;
        QTest::newRow("noticeLabel") << "noticeLabel" << QColor(255, 0, 0) << false;
        QTest::newRow("clockLabel") << "clockLabel" << QColor(0, 0, 255) << false;
        QTest::newRow("an ordinary label") << "cardEntryLabel" << QColor(0, 0, 0) << false;
    }

    void setApartLabels() {
        QFETCH(QString, role);
        QFETCH(QColor, colour);
        QFETCH(bool, largeFont);
        auto* label = Find<QLabel>(*window_, role.toStdString());
        label->ensurePolished();

        QCOMPARE(label->palette().color(label->foregroundRole()), colour);
        QVERIFY(!label->autoFillBackground());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        if (largeFont) {
            QCOMPARE(label->font().family(), QStringLiteral("宋体"));
            QCOMPARE(label->font().pixelSize(), 64);
            QCOMPARE(label->font().weight(), QFont::Normal);
            QVERIFY(!label->font().italic());
        } else {
            QCOMPARE(label->font(), window_->font());
        }
    }

    void makerLink_opensTheMakersPageInTheBrowser() {
        auto* link = Find<QLabel>(*window_, "makerLink");
        const QString host = keppora::gui::ToQString(keppora::app::kMakerHost);
        QCOMPARE(PlainText(link->text()), QStringLiteral("更多精品软件") + host);
        QVERIFY(link->text().contains("href=\"http://" + host + "/?post=9\""));
        QVERIFY(link->text().contains("color: #0000ff"));
        QVERIFY(link->openExternalLinks());
        QCOMPARE(link->focusPolicy(), Qt::NoFocus);
    }

    void clockTimer_ticksEverySecondFromCreation() {
        auto* timer = window_->findChild<QTimer*>("clockTimer");
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
