# The game's datafile and the small ones of the tests. Generators stage files and a manifest
# each under build/data/<datafile>/<step>/; one assembly step turns the manifests into the
# datafile with Allegro's `dat`; `exedat` appends a datafile to a program after linking.
# tools/README.md describes the contract a generator follows.

set(QUORBEL_TOOLS ${PROJECT_SOURCE_DIR}/tools)
set(QUORBEL_DATA_BUILD ${CMAKE_BINARY_DIR}/data)
file(GLOB QUORBEL_TOOL_SCRIPTS CONFIGURE_DEPENDS ${QUORBEL_TOOLS}/*.py)
list(FILTER QUORBEL_TOOL_SCRIPTS EXCLUDE REGEX "/test_[^/]*$")

# quorbel_data_step(DATAFILE STEP COMMAND args... DEPENDS files...)
# Runs a generator into build/data/DATAFILE/STEP, where it writes its files and "manifest".
# "@STAGING@" in the command stands for that folder.
function(quorbel_data_step datafile step)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND;DEPENDS")
    set(staging ${QUORBEL_DATA_BUILD}/${datafile}/${step})
    list(TRANSFORM arg_COMMAND REPLACE "@STAGING@" ${staging})
    add_custom_command(
        OUTPUT ${staging}/manifest
        COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
        COMMAND ${arg_COMMAND}
        DEPENDS ${arg_DEPENDS} ${QUORBEL_TOOL_SCRIPTS}
        COMMENT "Making ${step} of ${datafile}"
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY QUORBEL_MANIFESTS_${datafile} ${staging}/manifest)
endfunction()

# quorbel_datafile(DATAFILE [ALL] OUTPUT file [PASSWORD text] SOURCES folder MANIFESTS files...)
# Assembles the staged steps of DATAFILE and the source manifests given into OUTPUT, after
# refusing sources under the SOURCES folder that break the text rules. Target: DATAFILE_data,
# part of "all" when ALL is given; otherwise made for the programs that depend on it.
function(quorbel_datafile datafile)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ALL" "OUTPUT;PASSWORD;SOURCES" "MANIFESTS")
    get_property(staged GLOBAL PROPERTY QUORBEL_MANIFESTS_${datafile})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${arg_SOURCES}/*)
    set(stamp ${QUORBEL_DATA_BUILD}/${datafile}/sources-checked)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORBEL_DATA_BUILD}/${datafile}
        COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/check_sources.py ${stamp} ${arg_SOURCES}
        DEPENDS ${sources} ${QUORBEL_TOOL_SCRIPTS}
        COMMENT "Checking the text rules of ${arg_SOURCES}"
        VERBATIM)
    set(password)
    if(arg_PASSWORD)
        set(password --password ${arg_PASSWORD})
    endif()
    get_filename_component(output_folder ${arg_OUTPUT} DIRECTORY)
    add_custom_command(
        OUTPUT ${arg_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_folder}
        COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/assemble_datafile.py ${password}
                --output ${arg_OUTPUT} --work ${QUORBEL_DATA_BUILD}/${datafile}/assembly
                ${staged} ${arg_MANIFESTS}
        DEPENDS ${stamp} ${staged} ${arg_MANIFESTS} ${sources} ${QUORBEL_TOOL_SCRIPTS}
        COMMENT "Assembling ${arg_OUTPUT}"
        VERBATIM)
    set(all)
    if(arg_ALL)
        set(all ALL)
    endif()
    add_custom_target(${datafile}_data ${all} DEPENDS ${arg_OUTPUT})
endfunction()

# quorbel_append_datafile(TARGET DATAFILE_TARGET FILE): appends the datafile, with the digest
# the game checks it against, to the program after every link, and links again whenever the
# datafile changes. Call it in the folder where TARGET is made.
function(quorbel_append_datafile target datafile_target file)
    add_dependencies(${target} ${datafile_target})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
    add_custom_command(
        TARGET ${target} POST_BUILD
        COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/append_datafile.py --exedat ${QUORBEL_EXEDAT}
                --password ${QUORBEL_DATAFILE_PASSWORD} $<TARGET_FILE:${target}> ${file}
        COMMENT "Appending ${file} to ${target}"
        VERBATIM)
endfunction()

# quorbel_use_datafiles(TARGET): a test program that reads the built datafiles by file name.
function(quorbel_use_datafiles target)
    add_dependencies(${target} quorbel_data test_data test_bg_data)
    target_compile_definitions(${target} PRIVATE
        QUORBEL_DATAFILE="${QUORBEL_DATAFILE}"
        QUORBEL_TEST_DATAFILE="${QUORBEL_TEST_DATAFILE}")
endfunction()

# Tests of the build itself: the tools' rules, the game carries its datafile, and a build in
# another folder gives the same bytes.
function(quorbel_add_data_tests)
    add_test(NAME data.tools COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/test_tools.py)
    add_test(NAME data.appended
        COMMAND ${CMAKE_COMMAND} -D EXEDAT=${QUORBEL_EXEDAT}
                -D PASSWORD=${QUORBEL_DATAFILE_PASSWORD} -D PROGRAM=$<TARGET_FILE:quorbel>
                -D DATAFILE=${QUORBEL_DATAFILE} -D WORK=${CMAKE_BINARY_DIR}/data/appended-check
                -P ${PROJECT_SOURCE_DIR}/cmake/check_appended.cmake)
    add_test(NAME data.reproducible
        COMMAND ${CMAKE_COMMAND} -D SOURCE=${PROJECT_SOURCE_DIR}
                -D GENERATOR=${CMAKE_GENERATOR} -D PASSWORD=${QUORBEL_DATAFILE_PASSWORD}
                -D DATAFILE=${QUORBEL_DATAFILE} -D WORK=${CMAKE_BINARY_DIR}/data/second-build
                -P ${PROJECT_SOURCE_DIR}/cmake/check_reproducible.cmake)
    set_tests_properties(data.tools data.appended data.reproducible PROPERTIES LABELS data
                         TIMEOUT 300)
    set_tests_properties(data.reproducible PROPERTIES TIMEOUT 600)
endfunction()

if(QUORBEL_DATA_FROM)
    include(cmake/shared_data.cmake)
    return()
endif()

add_executable(make_font tools/make_font.cpp)
target_link_libraries(make_font PRIVATE PkgConfig::FREETYPE2)

# The game's datafile.
set(QUORBEL_DATAFILE ${CMAKE_BINARY_DIR}/quorbel.dat)
# The levels are designed in one table, expanded into level sources and then level files.
quorbel_data_step(quorbel levels
    COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/make_levels.py
            ${PROJECT_SOURCE_DIR}/data/levels/designs.txt levels/ @STAGING@
    DEPENDS ${PROJECT_SOURCE_DIR}/data/levels/designs.txt)
quorbel_data_step(quorbel font
    COMMAND make_font ${QUORBEL_FONT_FILE} fonts/font1 @STAGING@ 18
    DEPENDS make_font ${QUORBEL_FONT_FILE})
# Pictures and audio come from their own generators (cmake/art.cmake, tools/audio).
quorbel_datafile(quorbel ALL
    OUTPUT ${QUORBEL_DATAFILE}
    PASSWORD ${QUORBEL_DATAFILE_PASSWORD}
    SOURCES ${PROJECT_SOURCE_DIR}/data
    MANIFESTS ${PROJECT_SOURCE_DIR}/data/texts.txt ${QUORBEL_ART_DIR}/manifest
              ${QUORBEL_AUDIO_DIR}/manifest)
add_dependencies(quorbel_data art audio_assets)
quorbel_append_datafile(quorbel quorbel_data ${QUORBEL_DATAFILE})

# The tests' datafiles: "test.dat", built like the game's, and "bg.dat" beside the test
# programs, the file single objects are loaded from (read without a password).
set(QUORBEL_TEST_DATA ${PROJECT_SOURCE_DIR}/tests/data)
set(QUORBEL_TEST_DATAFILE ${CMAKE_BINARY_DIR}/tests/test.dat)
set(QUORBEL_TEST_BG_DATAFILE ${CMAKE_BINARY_DIR}/tests/bg.dat)
file(GLOB QUORBEL_TEST_ART CONFIGURE_DEPENDS ${QUORBEL_TEST_DATA}/art/*)
quorbel_data_step(test pictures
    COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/render_svg.py
            ${QUORBEL_TEST_DATA}/pictures.txt @STAGING@
    DEPENDS ${QUORBEL_TEST_DATA}/pictures.txt ${QUORBEL_TEST_ART})
quorbel_data_step(test sounds
    COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/make_sounds.py
            ${QUORBEL_TEST_DATA}/sounds.txt @STAGING@
    DEPENDS ${QUORBEL_TEST_DATA}/sounds.txt)
quorbel_datafile(test
    OUTPUT ${QUORBEL_TEST_DATAFILE}
    PASSWORD ${QUORBEL_DATAFILE_PASSWORD}
    SOURCES ${QUORBEL_TEST_DATA}
    # The game's font too, for tests that print.
    MANIFESTS ${QUORBEL_TEST_DATA}/texts.txt ${QUORBEL_DATA_BUILD}/quorbel/font/manifest)
# The font step belongs to the game's datafile: let it run there only.
add_dependencies(test_data quorbel_data)
quorbel_data_step(test_bg pictures
    COMMAND ${QUORBEL_PYTHON} ${QUORBEL_TOOLS}/render_svg.py
            ${QUORBEL_TEST_DATA}/bg/pictures.txt @STAGING@
    DEPENDS ${QUORBEL_TEST_DATA}/bg/pictures.txt ${QUORBEL_TEST_ART})
quorbel_datafile(test_bg
    OUTPUT ${QUORBEL_TEST_BG_DATAFILE}
    SOURCES ${QUORBEL_TEST_DATA}/bg
    MANIFESTS ${QUORBEL_TEST_DATA}/bg/texts.txt)
