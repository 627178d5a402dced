// A player's ".prefs" file, read beside a profile file that is missing.
#include "core/profile.hpp"
#include "fuzz_support.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    installAllegroQuietly();
    const std::string path = scratchFolder() + "player";
    writeBytes(path + ".prefs", data, size);
    Profile profile;
    static_cast<void>(profile.load(path));
    return 0;
}
