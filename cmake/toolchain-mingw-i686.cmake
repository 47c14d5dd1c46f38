# Cross build of the 32-bit Windows release programs with the i686 MinGW-w64 compilers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QANDOR_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
