# The game's pictures: generators in tools/art stage TGA pictures and a manifest per group under
# build/data/art/<group>/, and one combined manifest build/data/art/manifest (object name, type
# BMP, file relative to that folder, properties such as TIME) for the datafile build. A group is
# made again only when its generator changed; unchanged SVG comes from a render cache.
# The two loading-screen pictures are rendered into a generated source of the game library.


set(QUORBEL_ART_TOOLS ${PROJECT_SOURCE_DIR}/tools/art)
set(QUORBEL_ART_DIR ${CMAKE_BINARY_DIR}/data/art)
set(QUORBEL_REVIEW_DIR ${CMAKE_BINARY_DIR}/review)
# Modules borrow from one another (the bonus chart draws the bonuses), so every group depends on
# every module; the render cache keeps a group whose pictures did not change cheap to remake.
file(GLOB QUORBEL_ART_COMMON CONFIGURE_DEPENDS ${QUORBEL_ART_TOOLS}/*.py)

set(QUORBEL_ART_GROUPS
    board mice play hints particles menus menus2 world1 world2 world3 world4 world5 world6)

set(art_manifests)
foreach(group IN LISTS QUORBEL_ART_GROUPS)
    set(manifest ${QUORBEL_ART_DIR}/${group}/manifest)
    add_custom_command(
        OUTPUT ${manifest}
        COMMAND ${QUORBEL_PYTHON} ${QUORBEL_ART_TOOLS}/make_art.py ${QUORBEL_ART_DIR}
                --group ${group}
        DEPENDS ${QUORBEL_ART_COMMON}
        COMMENT "Making the pictures of ${group}"
        VERBATIM)
    list(APPEND art_manifests ${manifest})
endforeach()

add_custom_command(
    OUTPUT ${QUORBEL_ART_DIR}/manifest
    COMMAND ${QUORBEL_PYTHON} ${QUORBEL_ART_TOOLS}/make_art.py ${QUORBEL_ART_DIR} --combine
    DEPENDS ${art_manifests} ${QUORBEL_ART_COMMON}
    COMMENT "Listing the pictures"
    VERBATIM)
add_custom_target(art ALL DEPENDS ${QUORBEL_ART_DIR}/manifest)

# The loading screen's disc and word, compiled into the game.
set(QUORBEL_LOADING_SOURCE ${CMAKE_BINARY_DIR}/generated/loading_pictures.cpp)
add_custom_command(
    OUTPUT ${QUORBEL_LOADING_SOURCE}
    COMMAND ${QUORBEL_PYTHON} ${QUORBEL_ART_TOOLS}/make_loading.py ${QUORBEL_LOADING_SOURCE}
    DEPENDS ${QUORBEL_ART_TOOLS}/make_loading.py ${QUORBEL_ART_COMMON}
    COMMENT "Rendering the loading screen's pictures"
    VERBATIM)
target_sources(quorbel_app PRIVATE ${QUORBEL_LOADING_SOURCE})

# Review files: contact sheets of every folder and mock screens, in build/review.
add_custom_target(art_review
    COMMAND ${PROJECT_SOURCE_DIR}/tools/contact_sheet ${QUORBEL_ART_DIR} ${QUORBEL_REVIEW_DIR}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/mock_screens ${QUORBEL_ART_DIR} ${QUORBEL_REVIEW_DIR}
    DEPENDS art
    COMMENT "Writing the review sheets to ${QUORBEL_REVIEW_DIR}"
    VERBATIM)
