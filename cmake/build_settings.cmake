# Keys and hosts the game is built with: cache variables with fixed defaults, handed to the
# code through one generated header so no secret is scattered through the sources.
set(QUORBEL_DATAFILE_PASSWORD "Qx7b4Rm" CACHE STRING "Password of the game's datafile (7 characters)")
set(QUORBEL_PROFILE_PASSWORD "Pk3vQuorbel2026" CACHE STRING "Password of the profile files (15 characters)")

# The update server, and the public key every update build must be signed with (see the
# README, "Signing an update"). The default key is no key at all: it accepts no update.
set(QUORBEL_UPDATE_HOST "update.quorbel.invalid" CACHE STRING "Host name of the update server")
set(QUORBEL_UPDATE_PUBLIC_KEY "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "Ed25519 public key of update builds (64 hex digits)")

string(LENGTH "${QUORBEL_DATAFILE_PASSWORD}" _len)
if(NOT _len EQUAL 7)
    message(FATAL_ERROR "QUORBEL_DATAFILE_PASSWORD must have 7 characters")
endif()
string(LENGTH "${QUORBEL_PROFILE_PASSWORD}" _len)
if(NOT _len EQUAL 15)
    message(FATAL_ERROR "QUORBEL_PROFILE_PASSWORD must have 15 characters")
endif()

if(NOT QUORBEL_UPDATE_HOST MATCHES "^[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "QUORBEL_UPDATE_HOST must be a host name or an IPv4 address")
endif()
if(NOT QUORBEL_UPDATE_PUBLIC_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "QUORBEL_UPDATE_PUBLIC_KEY must be 64 hex digits")
endif()
string(LENGTH "${QUORBEL_UPDATE_PUBLIC_KEY}" _len)
if(NOT _len EQUAL 64)
    message(FATAL_ERROR "QUORBEL_UPDATE_PUBLIC_KEY must be 64 hex digits")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/build_settings.hpp @ONLY)
