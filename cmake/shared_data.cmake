# A build that uses the data another build folder made (QUORBEL_DATA_FROM) instead of making
# its own: the test command's sanitizer build, which would otherwise draw the same pictures and
# compose the same music again. The other build must have been built first.
set(QUORBEL_DATA_BUILD ${QUORBEL_DATA_FROM}/data)
set(QUORBEL_ART_DIR ${QUORBEL_DATA_BUILD}/art)
set(QUORBEL_AUDIO_DIR ${QUORBEL_DATA_BUILD}/audio)
set(QUORBEL_DATAFILE ${QUORBEL_DATA_FROM}/quorbel.dat)
set(QUORBEL_TEST_DATAFILE ${QUORBEL_DATA_FROM}/tests/test.dat)
set(QUORBEL_TEST_BG_DATAFILE ${CMAKE_BINARY_DIR}/tests/bg.dat)
set(QUORBEL_LOADING_SOURCE ${QUORBEL_DATA_FROM}/generated/loading_pictures.cpp)
foreach(made ${QUORBEL_DATAFILE} ${QUORBEL_TEST_DATAFILE} ${QUORBEL_DATA_FROM}/tests/bg.dat
        ${QUORBEL_ART_DIR}/manifest ${QUORBEL_AUDIO_DIR}/manifest ${QUORBEL_LOADING_SOURCE})
    if(NOT EXISTS ${made})
        message(FATAL_ERROR "${made} is missing: build ${QUORBEL_DATA_FROM} first")
    endif()
endforeach()

# What depends on the data targets finds them made already.
foreach(made art audio_assets quorbel_data test_data)
    add_custom_target(${made})
endforeach()
# Single objects are read from bg.dat beside the test programs.
add_custom_command(
    OUTPUT ${QUORBEL_TEST_BG_DATAFILE}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUORBEL_DATA_FROM}/tests/bg.dat ${QUORBEL_TEST_BG_DATAFILE}
    DEPENDS ${QUORBEL_DATA_FROM}/tests/bg.dat
    VERBATIM)
add_custom_target(test_bg_data DEPENDS ${QUORBEL_TEST_BG_DATAFILE})
# The loading screen's pictures are code: this build compiles the other's rendering of them.
target_sources(quorbel_app PRIVATE ${QUORBEL_LOADING_SOURCE})
# The game carries the other build's datafile, so this build's end-to-end tests run as they are.
quorbel_append_datafile(quorbel quorbel_data ${QUORBEL_DATAFILE})
