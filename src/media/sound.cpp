#include "media/sound.hpp"

// Stub until sound lands: nothing plays yet.
void setMusicMasterVolume(float) {}
void setSfxVolume(float) {}
