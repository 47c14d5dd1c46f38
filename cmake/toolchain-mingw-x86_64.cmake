# Cross build of the Windows programs with the x86_64 MinGW-w64 compilers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QANDOR_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# CTest runs the test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
