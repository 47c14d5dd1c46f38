# What both MinGW-w64 cross builds share; the toolchain files set
# CMAKE_SYSTEM_PROCESSOR and QANDOR_MINGW_PREFIX, then include this.
# The -posix compilers: with the win32 thread model GCC has no std::mutex and
# GoogleTest does not build.
set(CMAKE_SYSTEM_NAME Windows)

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
