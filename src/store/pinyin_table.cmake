# The pinyin table behind finding members by pinyin, made at build time from the Unihan
# database's readings as Debian's unicode-data ships them (bzip2-compressed), with GBK decoded
# by the program's own text module. Included by src/CMakeLists.txt after keppora_store.

find_file(KEPPORA_UNIHAN_READINGS Unihan_Readings.txt.bz2
    PATHS /usr/share/unicode /usr/share/unicode-data
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)  # a file of the build machine, when cross-building too
find_program(KEPPORA_BZIP2 bzip2)
if(NOT KEPPORA_UNIHAN_READINGS OR NOT KEPPORA_BZIP2)
    message(FATAL_ERROR
        "The pinyin table needs Unihan_Readings.txt.bz2 (Debian package unicode-data) and "
        "bzip2: run scripts/install-deps.sh")
endif()

add_executable(make_pinyin_table tools/make_pinyin_table.cpp)
target_link_libraries(make_pinyin_table PRIVATE keppora_platform)
# The table's layout, which the tool writes and the store reads, is in store/pinyin_table.h.
target_include_directories(make_pinyin_table PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

set(pinyin_unihan ${CMAKE_CURRENT_BINARY_DIR}/Unihan_Readings.txt)
set(pinyin_table_source ${CMAKE_CURRENT_BINARY_DIR}/pinyin_table.cpp)
add_custom_command(
    OUTPUT ${pinyin_table_source}
    COMMAND ${CMAKE_COMMAND} -E copy ${KEPPORA_UNIHAN_READINGS} ${pinyin_unihan}.bz2
    COMMAND ${KEPPORA_BZIP2} --decompress --force ${pinyin_unihan}.bz2
    COMMAND make_pinyin_table ${pinyin_unihan} ${pinyin_table_source}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${pinyin_unihan}
    DEPENDS make_pinyin_table ${KEPPORA_UNIHAN_READINGS}
    COMMENT "Making the pinyin table from the Unihan readings"
    VERBATIM)
target_sources(keppora_store PRIVATE ${pinyin_table_source} store/pinyin_table.h)
