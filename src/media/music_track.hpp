// The one module-music stream: load, play, pause, volumes and a fade advanced per poll.
#pragma once

#include "platform/threads.hpp"

#include <cstdint>
#include <string>

struct AL_DUH_PLAYER;
struct DUH;
class DataFile;

// Every operation takes the track's mutex, also when the caller holds it already, so the
// music thread's polls and the main thread's calls never overlap.
class MusicTrack {
public:
    static constexpr int stopped = 0;
    static constexpr int playing = 1;
    static constexpr int paused = 2;

    MusicTrack();
    ~MusicTrack();
    MusicTrack(const MusicTrack&) = delete;
    MusicTrack& operator=(const MusicTrack&) = delete;

    // Loads the module object at path from file; false when it has none (nothing changes).
    // The module already loaded under this exact path is only stopped, to restart on play.
    bool load(const std::string& path, DataFile* file);
    void unload();
    void play();
    void stop();
    void togglePause();
    void resume();
    // Both clamp to 0..1 and, while playing, set the stream's voice volume.
    void setVolume(float v);
    void setMasterVolume(float v);
    // Mode 0 ends fading, 1 fades linearly by step per poll toward target; any other mode
    // is refused. A fade down to silence with an end action in (1, 2] stops the track.
    bool setFade(std::uint8_t mode, float step, float target, float endAction);
    // While playing: one fade step when asked, then refills the stream.
    int poll(bool fade);

    // Readings under the lock.
    int getState();
    float getVolume();
    float getMasterVolume();
    std::uint8_t getFadeMode();
    float getFadeStep();
    float getFadeTarget();
    std::string getName();
    DUH* getModule();
    AL_DUH_PLAYER* getPlayer();

private:
    void fadeOnce();
    void applyVoiceVolume();

    Mutex mutex;
    AL_DUH_PLAYER* player = nullptr;
    DUH* module = nullptr;
    DataFile* source = nullptr;
    int state = stopped;
    std::uint8_t fadeMode = 0;
    float fadeStep = 0.0f;
    float fadeTarget = 0.0f;
    float fadeEndAction = 0.0f;
    float volume = 1.0f;
    float masterVolume = 1.0f;
    std::string name;
};
