/*
 * Holds one DUMB module and its Allegro player, and moves it between stopped, playing and paused
 * with a volume, a master volume and a linear fade. load takes the module from a DataFile, and
 * play starts a stream through soundOutput. poll, called over and over, advances the fade and
 * refills the stream. Every public method takes the mutex, and fadeOnce calls setVolume and stop
 * under poll's lock.
 */
#include "media/music_track.hpp"

#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "media/sound_output.hpp"

#include <aldumb.h>
#include <allegro.h>

#include <cmath>

namespace {

// Clamps to 0..1; a value that is not a number counts as silence.
float unitClamp(float v) {
    // A NaN fails both comparisons and so ends as 0.
    if (v > 1.0f)
        return 1.0f;
    return v > 0.0f ? v : 0.0f;
}

} // namespace

MusicTrack::MusicTrack() = default;

MusicTrack::~MusicTrack() {
    ScopedLock lock(mutex);
    unload();
}

bool MusicTrack::load(const std::string& path, DataFile* file) {
    ScopedLock lock(mutex);
    source = file;
    // Volume and fade are kept here; only a newly loaded module resets them.
    if (module && name == path) {
        stop();
        return true;
    }
    std::string lookup = path;
    DATAFILE* object = nullptr;
    void* found = file ? file->get(lookup, &object) : nullptr;
    if (!found)
        return false;
    // Anything else under a music name would crash DUMB's player.
    if (!object || object->type != DUMB_DAT_IT) {
        errorLog << "Warning, \"" << path << "\" is not an Impulse Tracker module.\n";
        // get loaded the object, so it is handed back to the file.
        file->unload(found);
        return false;
    }
    // The same object under another spelling of its name must not be unloaded under us.
    if (found == module)
        stop();
    else if (module)
        unload();
    module = static_cast<DUH*>(found);
    name = path;
    // The master volume is kept across modules.
    fadeMode = 0;
    setVolume(1.0f);
    return true;
}

void MusicTrack::unload() {
    ScopedLock lock(mutex);
    if (!module)
        return;
    // Stopped first, so the player no longer holds the module when it is released.
    stop();
    if (source)
        source->unload(module);
    module = nullptr;
}

void MusicTrack::play() {
    ScopedLock lock(mutex);
    // Play on a paused track continues it; on a playing track it does nothing.
    if (state == paused) {
        resume();
        return;
    }
    if (state != stopped || !module)
        return;
    player = soundOutput().startMusic(module, 2, 0, 1.0f, 10000, 44100);
    // If no stream starts, the track stays stopped.
    if (!player)
        return;
    state = playing;
    applyVoiceVolume();
}

void MusicTrack::stop() {
    ScopedLock lock(mutex);
    // A stopped track never calls stopMusic, whose player would be null.
    if (state != stopped)
        soundOutput().stopMusic(player);
    player = nullptr;
    state = stopped;
}

void MusicTrack::togglePause() {
    ScopedLock lock(mutex);
    if (state == playing) {
        soundOutput().pauseMusic(player);
        state = paused;
    } else if (state == paused) {
        resume();
    }
}

void MusicTrack::resume() {
    ScopedLock lock(mutex);
    if (state != paused)
        return;
    soundOutput().resumeMusic(player);
    state = playing;
}

void MusicTrack::setVolume(float v) {
    ScopedLock lock(mutex);
    volume = unitClamp(v);
    applyVoiceVolume();
}

void MusicTrack::setMasterVolume(float v) {
    ScopedLock lock(mutex);
    masterVolume = unitClamp(v);
    applyVoiceVolume();
}

void MusicTrack::applyVoiceVolume() {
    // The value is truncated: volume 0.5 with master 0.8 gives 102, and volume 0.3 at full master
    // gives 76.
    if (state == playing)
        soundOutput().setMusicVolume(player, int(255.0f * volume * masterVolume));
}

bool MusicTrack::setFade(std::uint8_t mode, float step, float target, float endAction) {
    ScopedLock lock(mutex);
    if (mode == 0) {
        fadeMode = 0;
        return true;
    }
    if (mode != 1)
        return false;
    // The sign of step is dropped, because the direction comes from the target against the current
    // volume.
    fadeStep = std::fabs(step);
    fadeTarget = unitClamp(target);
    fadeEndAction = endAction;
    fadeMode = 1;
    return true;
}

int MusicTrack::poll(bool fade) {
    ScopedLock lock(mutex);
    if (state != playing)
        return 0;
    if (fade && fadeMode == 1)
        fadeOnce();
    // A fade that ended in silence may have stopped the track.
    if (state != playing)
        return 0;
    return soundOutput().pollMusic(player);
}

// The steps stay in single precision: how many polls a fade takes depends on it.
void MusicTrack::fadeOnce() {
    // With volume 0.2, step 0.3 and target 0.4, the step to 0.5 passes the target, so volume snaps
    // to 0.4 and the fade ends.
    if (fadeTarget > volume) {
        setVolume(volume + fadeStep);
        if (volume >= fadeTarget) {
            setVolume(fadeTarget);
            fadeMode = 0;
        }
        return;
    }
    // A target equal to the volume takes this branch and ends the fade at the first step.
    setVolume(volume - fadeStep);
    if (volume <= fadeTarget) {
        setVolume(fadeTarget);
        fadeMode = 0;
        // A target below 0.000002 counts as silence; stop runs under the lock poll already holds.
        if (fadeTarget < 0.000002f && fadeEndAction > 1.0f && fadeEndAction <= 2.0f)
            stop();
    }
}

int MusicTrack::getState() {
    ScopedLock lock(mutex);
    return state;
}

float MusicTrack::getVolume() {
    ScopedLock lock(mutex);
    return volume;
}

float MusicTrack::getMasterVolume() {
    ScopedLock lock(mutex);
    return masterVolume;
}

std::uint8_t MusicTrack::getFadeMode() {
    ScopedLock lock(mutex);
    return fadeMode;
}

float MusicTrack::getFadeStep() {
    ScopedLock lock(mutex);
    return fadeStep;
}

float MusicTrack::getFadeTarget() {
    ScopedLock lock(mutex);
    return fadeTarget;
}

std::string MusicTrack::getName() {
    ScopedLock lock(mutex);
    return name;
}

DUH* MusicTrack::getModule() {
    ScopedLock lock(mutex);
    return module;
}

AL_DUH_PLAYER* MusicTrack::getPlayer() {
    ScopedLock lock(mutex);
    return player;
}
