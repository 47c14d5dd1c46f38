# Builds that give the same bytes from the same sources, whichever folder they run in
# and whenever they run.
#
# QANDOR_SOURCE_DATE_EPOCH is the time that stands for the build: SOURCE_DATE_EPOCH
# from the environment, else the time of the commit (in a source archive from the line
# that `git archive` wrote into packaging/source-date-epoch; in a checkout from git,
# when git is installed), else none. A tree without .git never asks git: inside
# another checkout (an archive unpacked in a build folder) it would get that one's time.
# It becomes the time stamp of the Windows executables and of every entry of the
# packages.

set(QANDOR_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(QANDOR_SOURCE_DATE_EPOCH STREQUAL "")
    file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/source-date-epoch" archived_epoch
         REGEX "^[0-9]+$" LIMIT_COUNT 1)
    if(archived_epoch)
        set(QANDOR_SOURCE_DATE_EPOCH "${archived_epoch}")
    elseif(EXISTS "${PROJECT_SOURCE_DIR}/.git")
        find_package(Git QUIET)
        if(GIT_FOUND)
            execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                            OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                            RESULT_VARIABLE git_failed ERROR_QUIET)
            if(NOT git_failed AND commit_time MATCHES "^[0-9]+$")
                set(QANDOR_SOURCE_DATE_EPOCH "${commit_time}")
            endif()
        endif()
    endif()
endif()
if(NOT QANDOR_SOURCE_DATE_EPOCH MATCHES "^[0-9]*$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not '${QANDOR_SOURCE_DATE_EPOCH}'")
endif()

# No build path in the objects: the source and build folders are written as relative
# paths (in __FILE__, debug information and the like).
if(NOT MSVC)
    add_compile_options(
        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
endif()

# A PE header holds a link time. GNU ld takes it from SOURCE_DATE_EPOCH when that is
# set, so every link runs with the build's time; without one the field stays 0.
if(MINGW)
    if(QANDOR_SOURCE_DATE_EPOCH STREQUAL "")
        add_link_options(-Wl,--no-insert-timestamp)
    else()
        add_link_options(-Wl,--insert-timestamp)
        set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
                     "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QANDOR_SOURCE_DATE_EPOCH}")
    endif()
endif()
