# The game's pictures: generators in tools/art stage TGA pictures and a manifest per group under
# build/data/art/<group>/, and one combined manifest build/data/art/manifest (object name, type
# BMP, file relative to that folder, properties such as TIME) for the datafile build. A group is
# made again only when its generator changed; unchanged SVG comes from a render cache.
# The two loading-screen pictures are rendered into a generated source of the game library.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUORBEL_RSVG rsvg-convert REQUIRED)
find_program(QUORBEL_CONVERT convert REQUIRED)

set(QUORBEL_ART_TOOLS ${PROJECT_SOURCE_DIR}/tools/art)
set(QUORBEL_ART_DIR ${CMAKE_BINARY_DIR}/data/art)
set(QUORBEL_REVIEW_DIR ${CMAKE_BINARY_DIR}/review)
set(QUORBEL_ART_COMMON ${QUORBEL_ART_TOOLS}/art_core.py ${QUORBEL_ART_TOOLS}/make_art.py)

# group -> the generator module that describes it
set(QUORBEL_ART_GROUPS
    board:art_board mice:art_mice play:art_play hints:art_hints particles:art_particles
    menus:art_menus menus2:art_lists world1:art_worlds world2:art_worlds world3:art_worlds
    world4:art_worlds world5:art_worlds world6:art_worlds)

set(art_manifests)
foreach(pair IN LISTS QUORBEL_ART_GROUPS)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 group)
    list(GET pair 1 module)
    set(manifest ${QUORBEL_ART_DIR}/${group}/manifest)
    add_custom_command(
        OUTPUT ${manifest}
        COMMAND Python3::Interpreter ${QUORBEL_ART_TOOLS}/make_art.py ${QUORBEL_ART_DIR}
                --group ${group}
        DEPENDS ${QUORBEL_ART_TOOLS}/${module}.py ${QUORBEL_ART_COMMON}
        COMMENT "Making the pictures of ${group}"
        VERBATIM)
    list(APPEND art_manifests ${manifest})
endforeach()

add_custom_command(
    OUTPUT ${QUORBEL_ART_DIR}/manifest
    COMMAND Python3::Interpreter ${QUORBEL_ART_TOOLS}/make_art.py ${QUORBEL_ART_DIR} --combine
    DEPENDS ${art_manifests} ${QUORBEL_ART_COMMON}
    COMMENT "Listing the pictures"
    VERBATIM)
add_custom_target(art ALL DEPENDS ${QUORBEL_ART_DIR}/manifest)

# The loading screen's disc and word, compiled into the game.
set(QUORBEL_LOADING_SOURCE ${CMAKE_BINARY_DIR}/generated/loading_pictures.cpp)
add_custom_command(
    OUTPUT ${QUORBEL_LOADING_SOURCE}
    COMMAND Python3::Interpreter ${QUORBEL_ART_TOOLS}/make_loading.py ${QUORBEL_LOADING_SOURCE}
    DEPENDS ${QUORBEL_ART_TOOLS}/make_loading.py ${QUORBEL_ART_COMMON}
    COMMENT "Rendering the loading screen's pictures"
    VERBATIM)
target_sources(quorbel_game PRIVATE ${QUORBEL_LOADING_SOURCE})

# Review files: contact sheets of every folder and mock screens, in build/review.
add_custom_target(art_review
    COMMAND ${PROJECT_SOURCE_DIR}/tools/contact_sheet ${QUORBEL_ART_DIR} ${QUORBEL_REVIEW_DIR}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/mock_screens ${QUORBEL_ART_DIR} ${QUORBEL_REVIEW_DIR}
    DEPENDS art
    COMMENT "Writing the review sheets to ${QUORBEL_REVIEW_DIR}"
    VERBATIM)
