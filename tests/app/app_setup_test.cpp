// The program-wide settings: Qt's own texts in Chinese, and a Song face for "宋体".

#include <QApplication>
#include <QFontInfo>
#include <QTest>

#include "app/app_setup.h"

class AppSetupTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { keppora::app::SetUpApplication(*qApp); }

    void messageBoxButton_readsInChinese() {
        // QMessageBox takes its button texts from here.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    }

    void largeFontFace_isASongStyleSerif() {
        QFont large(QStringLiteral("宋体"));
        large.setPixelSize(64);
        QCOMPARE(QFontInfo(large).family(), QStringLiteral("Noto Serif CJK SC"));
        QCOMPARE(QFontInfo(large).pixelSize(), 64);
    }

    void defaultFont_isSetInPixels() { QCOMPARE(QApplication::font().pixelSize(), 12); }
};

QTEST_MAIN(AppSetupTest)
#include "app_setup_test.moc"
