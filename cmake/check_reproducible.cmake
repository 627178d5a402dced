# Builds the game's datafile again in a fresh build folder elsewhere and checks that it has the
# same bytes. Run with -D SOURCE= -D GENERATOR= -D PASSWORD= -D DATAFILE= -D WORK=.
file(REMOVE_RECURSE ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
            -DQUORBEL_TESTS=OFF -DQUORBEL_BENCH=OFF -DQUORBEL_DATAFILE_PASSWORD=${PASSWORD}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot configure the second build:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target quorbel_data
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the second build of the datafile failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DATAFILE} ${WORK}/quorbel.dat
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "two builds of the same sources gave different datafiles: "
                        "${DATAFILE} and ${WORK}/quorbel.dat")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "a second build in another folder gave the same ${DATAFILE}")
