// Where effects and music go: Allegro's mixer and DUMB's stream player, or a test's recorder.
#pragma once

struct AL_DUH_PLAYER;
struct DUH;
struct SAMPLE;

// The sound calls the game makes, in Allegro's units: volume and pan 0..255, frequency 1000
// for the recorded speed.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // The voice that plays the sample, negative when none was free.
    virtual int playSample(SAMPLE* sample, int volume, int pan, int frequency, bool loop) = 0;
    virtual void adjustSample(SAMPLE* sample, int volume, int pan, int frequency, bool loop) = 0;
    virtual void stopSample(SAMPLE* sample) = 0;

    // A running stream of the module, null when none could be started.
    virtual AL_DUH_PLAYER* startMusic(DUH* module, int channels, long position, float volume,
                                      long bufferSize, int frequency) = 0;
    virtual void stopMusic(AL_DUH_PLAYER* player) = 0;
    virtual void pauseMusic(AL_DUH_PLAYER* player) = 0;
    virtual void resumeMusic(AL_DUH_PLAYER* player) = 0;
    // Refills the stream; non-zero once the module has ended.
    virtual int pollMusic(AL_DUH_PLAYER* player) = 0;
    // Sets the stream's voice volume, 0..255.
    virtual void setMusicVolume(AL_DUH_PLAYER* player, int volume) = 0;
};

// The output in use: Allegro's unless a test installed its own.
SoundOutput& soundOutput();
// Installs an output for every sound call; null puts Allegro's back.
void setSoundOutput(SoundOutput* output);
