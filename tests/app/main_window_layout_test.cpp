// MainWindow as its description gives it: every control's place, parent, caption and names, the
// window itself, and the set-apart labels and link.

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

#include "app/main_window.h"
#include "app/maker_link.h"
#include "app/window_test_support.h"
#include "counter/roles.h"
#include "platform/gui/qt_screen.h"

using keppora::app::MainWindow;
using keppora::testing::Find;

namespace {

struct ControlRow {
    const char* role;
    const char* unit;
    const char* kind;    // the Qt class it is, or inherits
    const char* parent;  // a group box's role, or nullptr for the window
    int left, top, width, height;
    const char* caption;  // caption or initial content; nullptr: not compared
};

// clang-format off
const ControlRow kControls[] = {
    {"cardEntryLabel", "标签1", "QLabel", nullptr, 16, 8, 80, 24, "输入卡号："},
    {"cardEntryBox", "编辑框1", "QLineEdit", nullptr, 16, 35, 216, 24, "8880"},
    {"lookUpButton", "按钮1", "QPushButton", nullptr, 242, 34, 112, 25, "登陆"},
    {"pointsToAddLabel", "标签16", "QLabel", nullptr, 20, 80, 32, 24, "积分："},
    {"pointsToAddBox", "编辑框13", "QLineEdit", nullptr, 57, 80, 175, 24, ""},
    {"addPointsButton", "按钮4", "QPushButton", nullptr, 240, 80, 112, 24, "增加积分"},
    {"pointsCaption", "标签19", "QLabel", nullptr, 368, 8, 160, 72, "积分："},
    {"pointsBanner", "标签2", "QLabel", nullptr, 525, 10, 193, 72, ""},
    {"clockLabel", "标签17", "QLabel", nullptr, 376, 81, 384, 24, "当前时间："},
    {"cardInfoGroup", "分组框1", "QGroupBox", nullptr, 16, 136, 320, 296, "积分卡信息"},
    {"cardLabel", "标签4", "QLabel", nullptr, 25, 163, 32, 24, "卡号："},
    {"cardBox", "编辑框2", "QLineEdit", "cardInfoGroup", 48, 24, 224, 24, ""},
    {"nameLabel", "标签3", "QLabel", "cardInfoGroup", 8, 56, 32, 24, "姓名："},
    {"nameBox", "编辑框3", "QLineEdit", nullptr, 65, 192, 223, 24, ""},
    {"phoneLabel", "标签5", "QLabel", nullptr, 25, 230, 32, 24, "手机："},
    {"phoneBox", "编辑框4", "QLineEdit", nullptr, 65, 231, 223, 24, ""},
    {"historyLabel", "标签6", "QLabel", "cardInfoGroup", 8, 136, 32, 24, "备注："},
    {"historyBox", "编辑框5", "QPlainTextEdit", "cardInfoGroup", 48, 136, 224, 152, ""},
    {"redemptionGroup", "分组框2", "QGroupBox", nullptr, 342, 136, 202, 296, "兑换信息"},
    {"currentPointsLabel", "标签7", "QLabel", "redemptionGroup", 10, 16, 56, 32, "当前积分："},
    {"currentPointsBox", "编辑框6", "QLineEdit", "redemptionGroup", 71, 19, 99, 24, ""},
    {"requiredPointsLabel", "标签8", "QLabel", "redemptionGroup", 10, 56, 56, 24, "需要积分："},
    {"requiredPointsBox", "编辑框7", "QLineEdit", "redemptionGroup", 71, 56, 99, 24, ""},
    {"itemLabel", "标签9", "QLabel", "redemptionGroup", 10, 93, 56, 24, "兑换物品："},
    {"itemBox", "编辑框8", "QLineEdit", nullptr, 414, 229, 99, 24, ""},
    {"redeemButton", "按钮2", "QPushButton", "redemptionGroup", 82, 150, 104, 24, "确定兑换"},
    {"enrolGroup", "分组框3", "QGroupBox", nullptr, 552, 136, 232, 296, "添加会员"},
    {"newCardLabel", "标签11", "QLabel", "enrolGroup", 16, 24, 40, 24, "卡号："},
    {"newCardBox", "编辑框9", "QLineEdit", "enrolGroup", 64, 23, 120, 24, ""},
    {"newNameLabel", "标签12", "QLabel", nullptr, 568, 193, 40, 24, "姓名："},
    {"newNameBox", "编辑框10", "QLineEdit", nullptr, 616, 192, 120, 24, ""},
    {"newPhoneLabel", "标签13", "QLabel", nullptr, 568, 225, 40, 24, "手机："},
    {"newPhoneBox", "编辑框11", "QLineEdit", nullptr, 616, 224, 120, 24, ""},
    {"openingPointsLabel", "标签14", "QLabel", nullptr, 568, 257, 40, 24, "积分："},
    {"openingPointsBox", "编辑框12", "QLineEdit", nullptr, 616, 256, 120, 24, ""},
    {"newRemarkLabel", "标签18", "QLabel", nullptr, 568, 289, 40, 24, "备注："},
    {"newRemarkBox", "编辑框14", "QPlainTextEdit", nullptr, 616, 288, 120, 88, ""},
    {"enrolButton", "按钮3", "QPushButton", "enrolGroup", 113, 248, 104, 24, "添加会员"},
    {"noticeLabel", "标签15", "QLabel", nullptr, 16, 432, 200, 32, "注意：不拿会员卡，先问姓名确认！"},
    {"makerLink", "超级链接框1", "QLabel", nullptr, 608, 448, 168, 16, nullptr},
};
// clang-format on

const ControlRow& RowOf(const QString& role) {
    for (const ControlRow& row : kControls) {
        if (role == QLatin1String(row.role)) {
            return row;
        }
    }
    qFatal("no such row");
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
        for (const ControlRow& row : kControls) {
            QTest::newRow(row.role) << QString::fromLatin1(row.role);
        }
    }

    void controls() {
        QFETCH(QString, role);
        const ControlRow& row = RowOf(role);
        MainWindow& window = *window_;
        window.show();
        QWidget* control = Find(window, role.toStdString());
        QVERIFY(control != nullptr);

        QVERIFY2(control->inherits(row.kind), control->metaObject()->className());
        QWidget* parent = row.parent ? Find(window, row.parent) : &window;
        QCOMPARE(control->parentWidget(), parent);
        QCOMPARE(control->geometry(), QRect(row.left, row.top, row.width, row.height));
        QCOMPARE(control->property("unitName").toString(), QString::fromUtf8(row.unit));
        QVERIFY(control->isVisible());
        QVERIFY(control->isEnabled());
        // Labels whose caption the program changes are heard by their caption; every other
        // control has a fixed name.
        const bool captionChanges = role == QLatin1String(keppora::role::kPointsBanner.data()) ||
                                    role == QLatin1String(keppora::role::kClockLabel.data());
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

    void controls_areExactlyTheTable() {
        QSet<QString> described;
        for (QWidget* child : window_->findChildren<QWidget*>()) {
            if (child->property("unitName").isValid()) {
                described.insert(child->objectName());
            }
        }
        QSet<QString> table;
        for (const ControlRow& row : kControls) {
            table.insert(QString::fromLatin1(row.role));
        }
        QCOMPARE(described, table);
    }

    void editBoxes_haveNamesThatTellThemApart() {
        QSet<QString> names;
        int boxes = 0;
        for (const ControlRow& row : kControls) {
            QWidget* control = Find(*window_, row.role);
            if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) {
                ++boxes;
                names.insert(control->accessibleName() + '/' + control->accessibleDescription());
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
        QCOMPARE(timer->property("unitName").toString(), QStringLiteral("时钟1"));
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
