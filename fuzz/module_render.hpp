// Plays a module for a moment as the music player does, into a buffer nobody hears.
#pragma once

struct DUH;

void renderModule(DUH* module);
