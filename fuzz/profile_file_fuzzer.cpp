// The password-protected profile file: the input is its content before the password
// scrambles it, written as the game writes it, then loaded and its login password checked.
#include "build_settings.hpp"
#include "core/profile.hpp"
#include "fuzz_support.hpp"

#include <allegro.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    installAllegroQuietly();
    const std::string path = scratchFolder() + "player";
    writePackfile(path, data, size, F_WRITE, buildSettings::profilePassword);
    Profile profile;
    if (profile.load(path)) {
        static_cast<void>(profile.checkPassword("guess"));
        static_cast<void>(profile.totalStars() + std::uint32_t(profile.totalScore()));
    }
    return 0;
}
