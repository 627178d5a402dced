// Sound effects played by name, and the module music played through the one music track.
#pragma once

#include <map>
#include <string>

struct SAMPLE;
class DataFile;
class MusicTrack;

// How an effect is played: pan 0 (left) to 1 (right), volume 0..1 (times the master
// effects volume), pitch as a speed factor.
struct SoundParams {
    float pan = 0.5f;
    float volume = 1.0f;
    float pitch = 1.0f;
};

// Effect name (the object's "SOND" property) to sample; the samples belong to the datafile.
extern std::map<std::string, SAMPLE*> soundEffects;
extern float sfxMasterVolume;
// Exists from loadSounds until shutdownSound.
extern MusicTrack* musicTrack;

// Fills soundEffects from prefix + 0, 1, 2, ... up to the first missing number, then creates
// the music track. Runs on the loader thread.
void loadSounds(const std::string& prefix, DataFile& file);
// False when no effect has that name or no voice was free.
bool playSample(const std::string& name, const SoundParams& p);
bool playSampleLooped(const std::string& name, const SoundParams& p);
// Changes the effect's playing voice; false when no effect has that name.
bool adjustSample(const std::string& name, bool loop, const SoundParams& p);
void stopSample(const std::string& name);
void stopAllSamples();
void setSfxVolume(float volume);
float getSfxVolume();
// Deletes the music track (unloading its module) and forgets the effects.
void shutdownSound();

// Switches to the module "music/" + name + ".it" of gameData, fading it in by step per poll.
// False when no module is loaded afterwards.
bool playMusic(const std::string& name, float step);
// Fades the music to silence by step per poll; it keeps playing silently.
void fadeOutMusic(float step);
void stopMusic();
void toggleMusicPause();
// Advances the fade and refills the stream; the music thread calls it about every 20 ms.
void pollMusic();
void setMusicMasterVolume(float volume);
float getMusicMasterVolume();
