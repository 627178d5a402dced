#include "media/duh_player_voice.hpp"

#include <aldumb.h>
#include <allegro.h>

namespace {

// The fields of the player as the DUMB 0.9.3 we link against lays them out.
struct PlayerFields {
    int flags;
    long bufsize;
    int freq;
    AUDIOSTREAM* stream;
    DUH_SIGRENDERER* sigrenderer; // null once DUMB has freed the stream
    float volume;
    int silentcount;
};

} // namespace

int duhPlayerVoice(AL_DUH_PLAYER* player) {
    DUH_SIGRENDERER* renderer = al_duh_get_sigrenderer(player);
    if (!renderer)
        return -1;
    const auto* fields = reinterpret_cast<const PlayerFields*>(player);
    // A different DUMB build would show here as a renderer in the wrong place: then the
    // stream is not ours to touch.
    if (fields->sigrenderer != renderer || !fields->stream)
        return -1;
    return fields->stream->voice;
}
