# The manual page and the changelog, gzipped as Debian wants them. They are made when CMake
# configures, so installing (and so CPack) needs no build target besides the program.

# The changelog's newest entry must name the version being packaged.
file(STRINGS changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^keppora \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with \"${changelog_head}\"; "
                        "add an entry for version ${PROJECT_VERSION} first.")
endif()

configure_file(keppora.1.in keppora.1 @ONLY)

# -n keeps the name and time stamp out of the header, so the same text gives the same bytes.
function(keppora_gzip source output)
    execute_process(COMMAND gzip -n -9 -c ${source}
                    OUTPUT_FILE ${output} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${source} failed: ${status}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

keppora_gzip(${CMAKE_CURRENT_BINARY_DIR}/keppora.1 ${CMAKE_CURRENT_BINARY_DIR}/keppora.1.gz)
keppora_gzip(${CMAKE_CURRENT_SOURCE_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
