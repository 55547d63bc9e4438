# CPack's settings for the .deb: scripts/package.sh runs cpack in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keppora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Keppora developers")
set(CPACK_PACKAGE_CONTACT "The Keppora developers <dev@keppora.cn>")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.keppora.cn/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "member points cards for a shop counter")
set(CPACK_PACKAGE_DESCRIPTION [[
Keppora keeps the members of a shop's points-card scheme. After signing in
with the administrator password, the cashier looks a member up by card
number, adds points after a purchase, redeems points for goods and enrols
new members, all in one window. The interface is in Chinese.

The members, each card's history and the ledger are GBK text files, as
Chinese Windows writes text: a shop's existing files are read and written
byte-compatibly.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library link shows them: the platform plugins that draw the
# window, the Chinese fonts, and Qt's own texts in Chinese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
