// The one place that looks inside DUMB's Allegro player, whose layout its header hides.
#pragma once

struct AL_DUH_PLAYER;

// The Allegro voice of the player's audio stream, or -1 once DUMB has ended the stream
// (the module ran out and DUMB freed the stream), or when the player is null.
int duhPlayerVoice(AL_DUH_PLAYER* player);
