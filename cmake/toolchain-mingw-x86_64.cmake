# Cross build of the Windows programs with the x86_64 MinGW-w64 compilers.
# The -posix compilers: with the win32 thread model GCC has no std::mutex and
# GoogleTest does not build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QANDOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QANDOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QANDOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QANDOR_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP /usr/bin/${QANDOR_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump of the target")

set(CMAKE_FIND_ROOT_PATH /usr/${QANDOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static run time: the executables import nothing but system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
