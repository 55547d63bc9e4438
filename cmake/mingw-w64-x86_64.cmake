# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers. The -posix variants are
# the ones with std::thread and std::mutex (winpthreads), which the program and Qt use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KEPPORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KEPPORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEPPORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KEPPORA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KEPPORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
