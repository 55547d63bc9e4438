/*
 * Builds the maker link's caption, target address and HTML anchor from kMakerHost; MakerLinkHtml
 * composes the other two.
 */
#include "app/maker_link.h"

#include "platform/gui/qt_text.h"

namespace keppora::app {

QString MakerLinkCaption() {
    return QStringLiteral("更多精品软件") + gui::ToQString(kMakerHost);
}

QString MakerLinkTarget() {
    return QStringLiteral("http://") + gui::ToQString(kMakerHost) + QStringLiteral("/?post=9");
}

QString MakerLinkHtml() {
    // Both parts are HTML-escaped before they go into the anchor.
    return QStringLiteral("<a href=\"%1\" style=\"color: #0000ff;\">%2</a>")
        .arg(MakerLinkTarget().toHtmlEscaped(), MakerLinkCaption().toHtmlEscaped());
}

}  // namespace keppora::app
