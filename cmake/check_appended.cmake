# Checks that the program carries the datafile: extracts what exedat appended and compares it
# byte for byte. Run with -D EXEDAT= -D PASSWORD= -D PROGRAM= -D DATAFILE= -D WORK=.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EXEDAT} -x -a -007 ${PASSWORD} ${PROGRAM} ${WORK}/appended.dat
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} carries no datafile:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DATAFILE} ${WORK}/appended.dat
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the datafile appended to ${PROGRAM} differs from ${DATAFILE}")
endif()
message(STATUS "${PROGRAM} carries ${DATAFILE}")
