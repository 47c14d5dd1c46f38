# Fails, naming them, when a source of the engine, the job or a front end includes a
# file by a path that climbs out of its folder ("../"): the include roots are the walls
# between the layers, and such a path passes by them.
#   cmake -DROOT=<source tree> -P no_climbing_includes.cmake
file(GLOB_RECURSE sources LIST_DIRECTORIES false
    ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/job/*.h ${ROOT}/job/*.cpp
    ${ROOT}/cli/*.h ${ROOT}/cli/*.cpp ${ROOT}/ui/*.h ${ROOT}/ui/*.cpp ${ROOT}/web/*.cpp)
set(climbing "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH name ${ROOT} ${source})
        list(APPEND climbing "${name}: ${line}")
    endforeach()
endforeach()
if(climbing)
    list(JOIN climbing "\n" text)
    message(FATAL_ERROR "includes that climb out of their folder:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources, none climbs out of its folder")
