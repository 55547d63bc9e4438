#include "app/app_setup.h"

#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace keppora::app {

void SetUpApplication(QApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }

    // Linux has no 宋体; without a substitute fontconfig would fall back to a sans face.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));

    // Noto where Debian's fonts are (Linux, and Wine, which uses them); on Windows the system's
    // own Chinese faces.
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimSun")});
    font.setPixelSize(12);
    QApplication::setFont(font);
}

}  // namespace keppora::app
