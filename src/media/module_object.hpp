// The datafile object type of the game's music: Impulse Tracker modules read by DUMB.
#pragma once

struct DUH;

// Registers the module type with the datafile loader. A module DUMB cannot read is kept as
// the refused object, with a warning, so the rest of the datafile still loads and the module
// counts as missing.
void registerModuleObjects();

// A module from its bytes as the loader reads it; null when DUMB cannot read them.
DUH* readModule(const char* bytes, long size);
