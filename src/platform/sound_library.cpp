#include "platform/sound_library.hpp"

#include <alsa/asoundlib.h>

namespace {

// ALSA prints each failed probe of a missing card; the caller tells the player instead.
void ignoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

namespace platform {

void quietSoundLibrary() {
    snd_lib_error_set_handler(ignoreSoundLibraryError);
}

} // namespace platform
