# cmake -DPROGRAM=... -DARGUMENTS=a;b -DOUTPUT=file -P run_to_file.cmake
# Runs PROGRAM with ARGUMENTS and writes its standard output to OUTPUT; fails the build when
# the program fails.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QUILLMERE_LARGE_PAGES=0 ${PROGRAM} ${ARGUMENTS}
                OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} failed: ${_status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
