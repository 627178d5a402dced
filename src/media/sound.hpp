// Sound effects by name and the module music track. Stub until sound lands.
#pragma once

void setMusicMasterVolume(float volume);
void setSfxVolume(float volume);
