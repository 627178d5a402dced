# Keys and hosts the game is built with: cache variables with fixed defaults, handed to the
# code through one generated header so no secret is scattered through the sources.
set(QUORBEL_DATAFILE_PASSWORD "Qx7b4Rm" CACHE STRING "Password of the game's datafile (7 characters)")
set(QUORBEL_PROFILE_PASSWORD "Pk3vQuorbel2026" CACHE STRING "Password of the profile files (15 characters)")

string(LENGTH "${QUORBEL_DATAFILE_PASSWORD}" _len)
if(NOT _len EQUAL 7)
    message(FATAL_ERROR "QUORBEL_DATAFILE_PASSWORD must have 7 characters")
endif()
string(LENGTH "${QUORBEL_PROFILE_PASSWORD}" _len)
if(NOT _len EQUAL 15)
    message(FATAL_ERROR "QUORBEL_PROFILE_PASSWORD must have 15 characters")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/build_settings.hpp @ONLY)
