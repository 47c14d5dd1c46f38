# Decompiles the resources of Qandor.exe and checks its manifest: asInvoker, common
# controls 6.0.0.0, for ARCHITECTURE. With REFERENCE (the Qandor.exe of the build
# whose tests ran) every other resource must be the same, byte for byte: dialogs,
# strings and icon, Chinese texts included.
#   cmake -DWINDRES=<windres> -DEXECUTABLE=Qandor.exe -DARCHITECTURE=x86
#         [-DREFERENCE=other/Qandor.exe] -P check_resources.cmake
cmake_minimum_required(VERSION 3.25)

# The resource script of an executable, with the string pieces that windres splits
# long lines into joined again and the manifest's architecture named ARCH.
function(read_resources executable out_text out_architectures)
    execute_process(COMMAND "${WINDRES}" -i "${executable}" -O rc
                    OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed OR NOT text)
        message(FATAL_ERROR "${WINDRES} cannot read the resources of ${executable}")
    endif()
    string(REGEX REPLACE "\"\n *\"" "" text "${text}")
    string(REGEX MATCHALL "processorArchitecture=\"\"[^\"]*\"\"" architectures "${text}")
    string(REGEX REPLACE "processorArchitecture=\"\"[^\"]*\"\"" "processorArchitecture=ARCH" text "${text}")
    set(${out_text} "${text}" PARENT_SCOPE)
    set(${out_architectures} "${architectures}" PARENT_SCOPE)
endfunction()

read_resources("${EXECUTABLE}" resources architectures)

set(expected "processorArchitecture=\"\"${ARCHITECTURE}\"\"")
if(NOT architectures STREQUAL "${expected};${expected}")
    message(FATAL_ERROR "manifest architectures: ${architectures}; wanted ${ARCHITECTURE} twice")
endif()
foreach(needed
        "requestedExecutionLevel level=\"\"asInvoker\"\""
        "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
        "101, \"&About Qandor...\""
        "102 DIALOGEX"
        "100 DIALOGEX")
    string(FIND "${resources}" "${needed}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${EXECUTABLE}: the resources lack ${needed}")
    endif()
endforeach()

if(REFERENCE)
    read_resources("${REFERENCE}" reference_resources reference_architectures)
    if(NOT resources STREQUAL reference_resources)
        file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/resources.rc" "${resources}")
        file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/reference_resources.rc" "${reference_resources}")
        message(FATAL_ERROR "the resources differ from those of ${REFERENCE}: compare resources.rc "
                            "and reference_resources.rc in ${CMAKE_CURRENT_BINARY_DIR}")
    endif()
endif()
message(STATUS "${EXECUTABLE}: resources checked")
