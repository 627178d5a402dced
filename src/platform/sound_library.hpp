// The sound library below Allegro's sound drivers.
#pragma once

namespace platform {

// Keeps the sound library from printing its own error lines on the terminal: the game reports
// a missing sound device itself, once, in its error log.
void quietSoundLibrary();

} // namespace platform
