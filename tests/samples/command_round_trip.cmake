# Runs qandor-make-sample and qandor-extract as a user would and compares the target
# with the one the sample generator expects; damaged samples must extract as well.
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}${err}")
    endif()
endfunction()

foreach(seed 1 5)
    set(sample "${WORK_DIR}/sample${seed}.wps")
    run("${MAKE_SAMPLE}" --quiet --seed ${seed} --size 48K --expected "${WORK_DIR}/expected${seed}.txt" "${sample}")
    run("${EXTRACT}" --mode=format "${sample}" "${WORK_DIR}/target${seed}.txt")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
        "${WORK_DIR}/expected${seed}.txt" "${WORK_DIR}/target${seed}.txt" RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "seed ${seed}: the extracted target differs from the expected one")
    endif()
endforeach()

foreach(damage truncate flip:0.01 zero:20)
    set(sample "${WORK_DIR}/damaged.wps")
    run("${MAKE_SAMPLE}" --quiet --seed 3 --size 32K --damage ${damage} "${sample}")
    foreach(mode format charset)
        run("${EXTRACT}" --mode=${mode} "${sample}" "${WORK_DIR}/damaged-${mode}.txt")
    endforeach()
endforeach()
