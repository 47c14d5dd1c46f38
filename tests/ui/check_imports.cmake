# Fails unless the executables import nothing but DLLs that come with Windows:
# the C++ run time, libgcc and winpthreads must be linked in statically.
#   cmake -DOBJDUMP=<objdump> -DEXECUTABLES="a.exe;b.exe" -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
    ole32.dll shell32.dll user32.dll)

foreach(executable IN LISTS EXECUTABLES)
    execute_process(COMMAND "${OBJDUMP}" -p "${executable}"
                    OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${OBJDUMP} cannot read ${executable}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    if(NOT imports)
        message(FATAL_ERROR "${executable}: no imports found, so nothing was checked")
    endif()
    foreach(import IN LISTS imports)
        string(REPLACE "DLL Name: " "" dll "${import}")
        string(STRIP "${dll}" dll)
        string(TOLOWER "${dll}" dll)
        if(NOT dll IN_LIST system_dlls)
            message(FATAL_ERROR "${executable} imports ${dll}, which does not come with Windows")
        endif()
        message(STATUS "${executable}: ${dll}")
    endforeach()
endforeach()
