# Where a Windows build finds what scripts/windows/build-qt.sh made from Debian's source: Qt,
# libpq and OpenSSL, each in a folder of the cache. Included by the top CMakeLists.txt when
# building for Windows.
set(KEPPORA_WINDOWS_CACHE "$ENV{KEPPORA_WINDOWS_CACHE}" CACHE PATH
    "The cache of scripts/windows/build-qt.sh (default: ~/.cache/keppora-windows)")
if(NOT KEPPORA_WINDOWS_CACHE)
    set(KEPPORA_WINDOWS_CACHE "$ENV{HOME}/.cache/keppora-windows" CACHE PATH "" FORCE)
endif()
foreach(part qt libpq openssl)
    if(EXISTS ${KEPPORA_WINDOWS_CACHE}/${part}/.built)
        list(APPEND CMAKE_FIND_ROOT_PATH ${KEPPORA_WINDOWS_CACHE}/${part})
    endif()
endforeach()
# Qt's tools (moc, uic, rcc) are the build machine's own, from Debian's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${KEPPORA_WINDOWS_CACHE}/libpq/lib/pkgconfig:${KEPPORA_WINDOWS_CACHE}/openssl/lib/pkgconfig")
set(OPENSSL_ROOT_DIR ${KEPPORA_WINDOWS_CACHE}/openssl)
