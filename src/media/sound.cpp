/*
 * Keeps a map from effect names to samples filled from the datafile, and one music track, and
 * passes play, adjust and stop calls to soundOutput() with levels converted to Allegro's units.
 * The effects volume is stored here and multiplied into each effect's level when it is played or
 * adjusted, while the music master volume lives in the track. A volume sink registered during
 * static initialisation sends the chosen volumes to both, as zero when muted. Each music function
 * checks musicTrack first, so it does nothing before loadSounds or after shutdownSound.
 */
#include "media/sound.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/data_file.hpp"
#include "media/music_track.hpp"
#include "media/sound_output.hpp"

#include <allegro.h>

std::map<std::string, SAMPLE*> soundEffects;
float sfxMasterVolume = 0.0f;
MusicTrack* musicTrack = nullptr;

namespace {

// A level already scaled to Allegro's 0..255, truncated; values outside are held at the ends.
int toAllegroLevel(float scaled) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    // For example, 255 × 0.5 × 0.5 = 63.75 truncates to 63.
    return int(scaled);
}

SAMPLE* findEffect(const std::string& name) {
    const auto found = soundEffects.find(name);
    return found == soundEffects.end() ? nullptr : found->second;
}

bool startEffect(const std::string& name, const SoundParams& p, bool loop) {
    SAMPLE* sample = findEffect(name);
    if (!sample)
        return false;
    // For example, a master volume of 0.5 and an effect volume of 0.8 give level 102, pan 0.5
    // gives 127, and pitch 1.5 gives frequency 1500.
    const int voice =
        soundOutput().playSample(sample, toAllegroLevel(255.0f * sfxMasterVolume * p.volume),
                                 toAllegroLevel(255.0f * p.pan), int(1000.0f * p.pitch), loop);
    return voice >= 0;
}

// Mute silences both without touching the volumes the player chose.
void handVolumesToMixer(const ChosenVolumes& volumes) {
    setSfxVolume(volumes.mute ? 0.0f : volumes.sfxVolume);
    setMusicMasterVolume(volumes.mute ? 0.0f : volumes.musicVolume);
}

// Registered as the program's globals are built, so no volume is applied before it.
const bool volumesReachTheMixer = (setVolumeSink(handVolumesToMixer), true);

} // namespace

void loadSounds(const std::string& prefix, DataFile& file) {
    // The loop ends at the first number file.get cannot find, so any samples numbered after a gap
    // are never loaded.
    for (int i = 0;; ++i) {
        std::string name = prefix + std::to_string(i);
        DATAFILE* object = nullptr;
        void* found = file.get(name, &object);
        if (!found)
            break;
        // Anything else played as a sample would crash the mixer.
        if (!object || object->type != DAT_SAMPLE) {
            errorLog << "Warning, \"" << prefix << i << "\" is not a sample.\n";
            continue;
        }
        // If two objects share a SOND value, the later sample replaces the earlier one under that
        // name.
        soundEffects[objectProperty(object, "SOND")] = static_cast<SAMPLE*>(found);
    }
    gameLog << "Loading Music player.\n";
    musicTrack = new MusicTrack();
    gameLog << "Loaded Music player.\n";
}

bool playSample(const std::string& name, const SoundParams& p) {
    return startEffect(name, p, false);
}

bool playSampleLooped(const std::string& name, const SoundParams& p) {
    return startEffect(name, p, true);
}

bool adjustSample(const std::string& name, bool loop, const SoundParams& p) {
    SAMPLE* sample = findEffect(name);
    if (!sample)
        return false;
    soundOutput().adjustSample(sample, toAllegroLevel(255.0f * sfxMasterVolume * p.volume),
                               toAllegroLevel(255.0f * p.pan), int(1000.0f * p.pitch), loop);
    return true;
}

void stopSample(const std::string& name) {
    if (SAMPLE* sample = findEffect(name))
        soundOutput().stopSample(sample);
}

void stopAllSamples() {
    for (const auto& effect : soundEffects)
        soundOutput().stopSample(effect.second);
}

void setSfxVolume(float volume) {
    sfxMasterVolume = volume;
}

float getSfxVolume() {
    return sfxMasterVolume;
}

void shutdownSound() {
    // Deleting null does nothing, so calling this before loading or a second time is harmless.
    delete musicTrack;
    musicTrack = nullptr;
    // Only the map entries are cleared; the samples belong to the datafile and are not freed here.
    soundEffects.clear();
}

// The music calls below do nothing while no track exists (before the data is loaded or
// after shutdown), so a volume applied early cannot crash the start-up.

bool playMusic(const std::string& name, float step) {
    if (!musicTrack)
        return false;
    // For example, the name "title" gives "music/title.it".
    const std::string path = "music/" + name + ".it";
    // Sets the same fade that fadeOutMusic uses before the new module is loaded.
    musicTrack->setFade(1, step, 0.0f, 2.5f);
    musicTrack->load(path, &gameData);
    if (!musicTrack->getModule())
        return false;
    // The new module starts at volume 0 and then fades toward 1, so it fades in instead of
    // starting at full level.
    musicTrack->setVolume(0.0f);
    musicTrack->play();
    musicTrack->setFade(1, step, 1.0f, 0.0f);
    return true;
}

void fadeOutMusic(float step) {
    if (musicTrack)
        musicTrack->setFade(1, step, 0.0f, 2.5f);
}

void stopMusic() {
    if (musicTrack)
        musicTrack->stop();
}

void toggleMusicPause() {
    if (musicTrack)
        musicTrack->togglePause();
}

void pollMusic() {
    if (musicTrack)
        musicTrack->poll(true);
}

void setMusicMasterVolume(float volume) {
    if (musicTrack)
        musicTrack->setMasterVolume(volume);
}

float getMusicMasterVolume() {
    // With no track this reports 1, because setMusicMasterVolume keeps nothing while no track
    // exists.
    return musicTrack ? musicTrack->getMasterVolume() : 1.0f;
}
