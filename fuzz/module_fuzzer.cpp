// An Impulse Tracker module as the music player reads it: loaded by DUMB from the bytes of its
// datafile object, then played for a moment.
#include "fuzz_support.hpp"
#include "media/module_object.hpp"
#include "module_render.hpp"

#include <dumb.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    installAllegroQuietly();
    DUH* module = readModule(reinterpret_cast<const char*>(data), long(size));
    if (module) {
        renderModule(module);
        unload_duh(module);
    }
    return 0;
}
