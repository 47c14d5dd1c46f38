# Decompiles the resources of Qandor.exe and checks its manifest: asInvoker, common
# controls 6.0.0.0, for ARCHITECTURE, made for Windows Vista to 10/11, aware of each
# monitor's DPI (v2; system DPI where that is unknown). With REFERENCE (the Qandor.exe
# of the build whose tests ran) every other resource must be the same, byte for byte:
# dialogs, strings and icon, Chinese texts included.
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
        "<supportedOS Id=\"\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"\"/>"  # Vista
        "<supportedOS Id=\"\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"\"/>"  # 7
        "<supportedOS Id=\"\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"\"/>"  # 8
        "<supportedOS Id=\"\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"\"/>"  # 8.1
        "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"  # 10 and 11
        "WindowsSettings\"\">true</dpiAware>"
        "WindowsSettings\"\">PerMonitorV2, System</dpiAwareness>"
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
