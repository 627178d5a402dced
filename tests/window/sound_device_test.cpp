// Effects and music through Allegro's mixer and DUMB's player. ALSA's null device stands in
// for a sound card, so voices are mixed and their levels can be read back.
#include "media/sound.hpp"

#include "media/data_file.hpp"
#include "media/duh_player_voice.hpp"
#include "media/music_track.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <aldumb.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

class SoundDeviceTest : public ::testing::Test {
protected:
    // With a null device the mixer runs; without one Allegro has no digital driver at all.
    void start(bool nullDevice) {
        // A `.asoundrc` in a temporary home sends ALSA's default device to the null device. `HOME`
        // is overwritten for the whole process so that ALSA finds it.
        if (nullDevice) {
            writeFile(home / ".asoundrc", "pcm.!default { type null }\n");
            setenv("HOME", home.path().c_str(), 1);
        }
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        // `DIGI_NONE` still installs successfully, only with no digital driver.
        ASSERT_EQ(install_sound(nullDevice ? DIGI_AUTODETECT : DIGI_NONE, MIDI_NONE, nullptr), 0)
            << allegro_error;
        if (nullDevice) {
            // Autodetect can fall back to no driver without failing, so the driver actually chosen
            // is checked.
            ASSERT_NE(digi_driver->id, DIGI_NONE) << "ALSA's null device did not open";
        }
        // This registers DUMB's IT reader for `DUMB_DAT_IT` objects, so the module `a.it` in the
        // datafile can be loaded.
        dumb_register_dat_it(DUMB_DAT_IT);
        writeDatafile(data / "sound.dat", {datafileFolder("sfx", {sampleObject("0", "ui::accept")}),
                                           datafileFolder("music", {moduleObject("a.it", "a")})});
        gameData.setFileName(data / "sound.dat");
        ASSERT_TRUE(gameData.load());
        // Effects are loaded from the `sfx/` folder under the names given to their objects.
        loadSounds("sfx/", gameData);
    }
    void TearDown() override {
        // Sound is shut down before the data is unloaded, so no voice is left playing a freed
        // sample.
        shutdownSound();
        gameData.unloadAll();
        allegro_exit();
    }

    AL_DUH_PLAYER* player() { return musicTrack->getPlayer(); }

    TempFolder home, data;
};

TEST_F(SoundDeviceTest, AnEffectPlaysOnAVoiceAtItsLevels) {
    start(true);
    setSfxVolume(0.8f);
    // The checks below read the parameters as pan, volume and pitch. Pan 0.5 × 255 = 127, volume
    // 1.0 × effects 0.8 × 255 = 204, and pitch 1.0 keeps the sample's 22050 Hz.
    ASSERT_TRUE(playSampleLooped("ui::accept", {0.5f, 1.0f, 1.0f}));
    const SAMPLE* accept = soundEffects["ui::accept"];
    int voice = -1;
    // This scans Allegro's voices for the one playing this sample and stops at the first match.
    for (int v = 0; v < 256 && voice < 0; ++v)
        voice = voice_check(v) == accept ? v : -1;
    ASSERT_GE(voice, 0);
    EXPECT_EQ(voice_get_volume(voice), 204);
    EXPECT_EQ(voice_get_pan(voice), 127);
    EXPECT_EQ(voice_get_frequency(voice), 22050);

    // Adjusting the looped sample changes its live voice: 0.5 × 0.8 × 255 = 102, pan 0, and pitch
    // 2.0 gives 44100 Hz.
    EXPECT_TRUE(adjustSample("ui::accept", true, {0.0f, 0.5f, 2.0f}));
    EXPECT_EQ(voice_get_volume(voice), 102);
    EXPECT_EQ(voice_get_pan(voice), 0);
    EXPECT_EQ(voice_get_frequency(voice), 44100);
    stopAllSamples();
    // Once the voice is freed, `voice_check` returns null for it.
    EXPECT_EQ(voice_check(voice), nullptr);
}

TEST_F(SoundDeviceTest, MusicVolumesAreSetOnTheStreamVoice) {
    start(true);
    ASSERT_TRUE(playMusic("a", 1.0f));
    const int voice = duhPlayerVoice(player());
    ASSERT_GE(voice, 0);
    // The stream voice starts silent, and the first poll brings it to full volume.
    EXPECT_EQ(voice_get_volume(voice), 0);
    pollMusic();
    EXPECT_EQ(voice_get_volume(voice), 255);
    setMusicMasterVolume(0.5f);
    // A master volume of 0.5 gives 127 (127.5 truncated) on the voice, while the player's own
    // volume stays at 1.0.
    EXPECT_EQ(voice_get_volume(voice), 127);
    EXPECT_EQ(al_duh_get_volume(player()), 1.0f);
}

// DUMB frees the stream when the module ends; the track must not reach into it after that.
TEST_F(SoundDeviceTest, AnEndedStreamIsLeftAloneAndTheVolumeGoesToThePlayer) {
    start(true);
    ASSERT_TRUE(playMusic("a", 1.0f));
    // The terminate callback makes the module end instead of looping, so the player's sigrenderer
    // goes to null.
    dumb_it_set_loop_callback(duh_get_it_sigrenderer(al_duh_get_sigrenderer(player())),
                              &dumb_it_callback_terminate, nullptr);
    // The wait is bounded so that a module that never ends fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (al_duh_get_sigrenderer(player()) && std::chrono::steady_clock::now() < deadline) {
        pollMusic();
        rest(1);
    }
    ASSERT_EQ(al_duh_get_sigrenderer(player()), nullptr) << "the module did not end";
    EXPECT_EQ(duhPlayerVoice(player()), -1);

    setMusicMasterVolume(0.4f);
    // With no voice, a master volume of 0.4 (0.4 × 255 = 102) goes to the player as 102/255.
    EXPECT_FLOAT_EQ(al_duh_get_volume(player()), 102.0f / 255.0f);
    toggleMusicPause();
    toggleMusicPause();
    stopMusic();
    EXPECT_EQ(musicTrack->getState(), MusicTrack::stopped);
}

TEST_F(SoundDeviceTest, WithoutADigitalDriverEveryCallSucceedsSilently) {
    start(false);
    setSfxVolume(1.0f);
    // With no digital driver, these calls still report success.
    EXPECT_TRUE(playSample("ui::accept", SoundParams()));
    EXPECT_TRUE(adjustSample("ui::accept", false, SoundParams()));
    stopAllSamples();
    ASSERT_TRUE(playMusic("a", 0.5f));
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);
    for (int i = 0; i < 3; ++i)
        pollMusic();
    EXPECT_EQ(musicTrack->getVolume(), 1.0f);
    setMusicMasterVolume(0.5f);
    toggleMusicPause();
    toggleMusicPause();
    fadeOutMusic(0.05f);
    pollMusic();
    stopMusic();
}

} // namespace
