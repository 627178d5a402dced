/*
 * Implements SoundOutput by passing each call straight to Allegro's sample functions and DUMB's
 * Allegro stream player, and chooses which output every sound call goes to. soundOutput() returns
 * the output installed through setSoundOutput when one is set, and otherwise the single Allegro
 * instance. The pointer is atomic, so one thread can install an output while another reads it
 * without a data race.
 */
#include "media/sound_output.hpp"

#include "media/duh_player_voice.hpp"

#include <aldumb.h>
#include <allegro.h>

#include <atomic>

namespace {

class AllegroSoundOutput : public SoundOutput {
public:
    int playSample(SAMPLE* sample, int volume, int pan, int frequency, bool loop) override {
        return play_sample(sample, volume, pan, frequency, loop ? TRUE : FALSE);
    }
    void adjustSample(SAMPLE* sample, int volume, int pan, int frequency, bool loop) override {
        adjust_sample(sample, volume, pan, frequency, loop ? TRUE : FALSE);
    }
    void stopSample(SAMPLE* sample) override { stop_sample(sample); }

    AL_DUH_PLAYER* startMusic(DUH* module, int channels, long position, float volume,
                              long bufferSize, int frequency) override {
        return al_start_duh(module, channels, position, volume, bufferSize, frequency);
    }
    void stopMusic(AL_DUH_PLAYER* player) override { al_stop_duh(player); }
    void pauseMusic(AL_DUH_PLAYER* player) override { al_pause_duh(player); }
    void resumeMusic(AL_DUH_PLAYER* player) override { al_resume_duh(player); }
    int pollMusic(AL_DUH_PLAYER* player) override { return al_poll_duh(player); }

    void setMusicVolume(AL_DUH_PLAYER* player, int volume) override {
        // When duhPlayerVoice gives a voice number of 0 or more, the volume is set on that Allegro
        // voice. Otherwise it is set through DUMB's player, scaled from 0..255 to 0..1; for
        // example, 128 becomes about 0.502.
        const int voice = duhPlayerVoice(player);
        if (voice >= 0)
            voice_set_volume(voice, volume);
        else
            al_duh_set_volume(player, float(volume) / 255.0f);
    }
};

AllegroSoundOutput allegroOutput;
std::atomic<SoundOutput*> installedOutput{nullptr};

} // namespace

SoundOutput& soundOutput() {
    SoundOutput* output = installedOutput.load();
    return output ? *output : allegroOutput;
}

void setSoundOutput(SoundOutput* output) {
    installedOutput.store(output);
}
