/*
 * These tests cover the sound module. It loads named effects from the "sfx/" folder of a datafile
 * into the global soundEffects map, and each entry points at the datafile's own SAMPLE. Playing
 * goes through RecordingSoundOutput, which records each call, so the tests read its played,
 * adjusted and stoppedSamples lists instead of hearing anything. The fixture hooks string streams
 * into the global error and game logs. Its TearDown undoes every global it touched, so that one
 * test cannot leak into the next.
 */
#include "media/sound.hpp"

#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "media/music_track.hpp"
#include "support/recording_sound_output.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <aldumb.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        // DUMB's IT module reader is registered with Allegro's datafile loader before any datafile
        // is read.
        dumb_register_dat_it(DUMB_DAT_IT);
        errorLog.addStream(&errors);
        gameLog.addStream(&progress);
    }
    void TearDown() override {
        // Sound is shut down before the datafile is unloaded, because the effect map holds
        // pointers to samples the file owns.
        shutdownSound();
        file.unloadAll();
        errorLog.removeStream(&errors);
        gameLog.removeStream(&progress);
        // The master volume is a global, so it is reset here, or one test's setSfxVolume would
        // carry into the next.
        sfxMasterVolume = 0.0f;
    }

    // Loads a datafile of these objects whole and the effects under "sfx/" from it.
    void loadEffects(std::vector<DatafileObject> effects) {
        writeDatafile(folder / "test.dat", {datafileFolder("sfx", std::move(effects))});
        file.setFileName(folder / "test.dat");
        ASSERT_TRUE(file.load());
        loadSounds("sfx/", file);
    }

    // The file's own SAMPLE pointer is returned, so tests can check that an effect refers to that
    // exact object.
    SAMPLE* object(const std::string& name) { return static_cast<SAMPLE*>(file.find(name)); }

    RecordingSoundOutput output;
    TempFolder folder;
    DataFile file{"none"};
    std::ostringstream errors, progress;
};

// Loading stops at the first missing number: 5 is absent, so "6" is never read. "3" is not a
// sample, so it is warned about and skipped, but loading goes on past it. "2" replaces "0" under
// ui::accept, and an empty name is a key like any other. That leaves three entries. Loading also
// creates the music track.
TEST_F(SoundTest, EffectsLoadUpToTheFirstGapAndALaterNumberWinsAName) {
    DatafileObject notASample{"3", "DATA", "text", {{"SOND", "ui::text"}}, {}};
    loadEffects({sampleObject("0", "ui::accept"), sampleObject("1", "gameplay::pop"),
                 sampleObject("2", "ui::accept"), notASample, sampleObject("4", ""),
                 sampleObject("6", "after::gap")});

    ASSERT_EQ(soundEffects.size(), 3u);
    EXPECT_EQ(soundEffects["ui::accept"], object("sfx/2"));
    EXPECT_EQ(soundEffects["gameplay::pop"], object("sfx/1"));
    EXPECT_EQ(soundEffects[""], object("sfx/4"));
    EXPECT_EQ(soundEffects.count("after::gap"), 0u);
    EXPECT_EQ(soundEffects.count("ui::text"), 0u);
    EXPECT_NE(errors.str().find("Warning, \"sfx/3\" is not a sample.\n"), std::string::npos);

    ASSERT_NE(musicTrack, nullptr);
    EXPECT_NE(progress.str().find("Loading Music player.\n"), std::string::npos);
    EXPECT_NE(progress.str().find("Loaded Music player.\n"), std::string::npos);
}

// The first value sets pan as 255 times it, the second sets volume as master times it times 255,
// and the third sets frequency as 1000 times it. Each result is truncated toward zero, and pan and
// volume are held within 0..255. For example, master 0.8 with second value 1 gives 0.8 × 1 × 255 =
// 204.
TEST_F(SoundTest, EffectsPlayInAllegroUnits) {
    loadEffects({sampleObject("0", "ui::accept")});
    SAMPLE* accept = object("sfx/0");
    struct Case {
        float master;
        SoundParams params;
        int volume, pan, frequency;
    } cases[] = {
        {0.8f, {0.5f, 1.0f, 1.0f}, 204, 127, 1000},
        {1.0f, {0.0f, 0.5f, 2.0f}, 127, 0, 2000},
        {1.0f, {1.0f, 1.0f, 0.5f}, 255, 255, 500},
        // Out of range: held at the ends of 0..255.
        {2.0f, {1.5f, 1.0f, 1.0f}, 255, 255, 1000},
        {1.0f, {-0.5f, -1.0f, 1.0f}, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        setSfxVolume(c.master);
        output.played.clear();
        ASSERT_TRUE(playSample("ui::accept", c.params));
        ASSERT_EQ(output.played.size(), 1u);
        const SampleCall& call = output.played[0];
        EXPECT_EQ(call.sample, accept);
        EXPECT_EQ(call.volume, c.volume) << c.master << " x " << c.params.volume;
        EXPECT_EQ(call.pan, c.pan) << c.params.pan;
        EXPECT_EQ(call.frequency, c.frequency) << c.params.pitch;
        EXPECT_FALSE(call.loop);
    }

    // With master 0.5 and values (0.25, 1, 1.5), volume is 0.5 × 1 × 255 = 127.5, truncated to
    // 127. Pan is 0.25 × 255 = 63.75, truncated to 63, and frequency is 1.5 × 1000 = 1500.
    setSfxVolume(0.5f);
    EXPECT_TRUE(playSampleLooped("ui::accept", {0.5f, 1.0f, 1.0f}));
    EXPECT_TRUE(output.played.back().loop);
    EXPECT_TRUE(adjustSample("ui::accept", true, {0.25f, 1.0f, 1.5f}));
    ASSERT_EQ(output.adjusted.size(), 1u);
    EXPECT_EQ(output.adjusted[0].volume, 127);
    EXPECT_EQ(output.adjusted[0].pan, 63);
    EXPECT_EQ(output.adjusted[0].frequency, 1500);
    EXPECT_TRUE(output.adjusted[0].loop);
}

// Unknown names fail at once, and nothing reaches the output.
TEST_F(SoundTest, UnknownNamesAndMissingVoicesFail) {
    loadEffects({sampleObject("0", "ui::accept"), sampleObject("1", "ui::back")});
    const SoundParams usual;
    EXPECT_FALSE(playSample("ui::missing", usual));
    EXPECT_FALSE(playSampleLooped("ui::missing", usual));
    EXPECT_FALSE(adjustSample("ui::missing", false, usual));
    stopSample("ui::missing");
    EXPECT_TRUE(output.played.empty());
    EXPECT_TRUE(output.adjusted.empty());
    EXPECT_TRUE(output.stoppedSamples.empty());

    // A free voice of -1 means no voice is left, so playing fails even for a known effect.
    output.freeVoice = -1;
    EXPECT_FALSE(playSample("ui::accept", usual));

    stopSample("ui::back");
    EXPECT_EQ(output.stoppedSamples, std::vector<SAMPLE*>{object("sfx/1")});
    output.stoppedSamples.clear();
    // Stopping everything stops each loaded effect, here both of them.
    stopAllSamples();
    EXPECT_EQ(output.stoppedSamples.size(), 2u);
}

// After shutdown the map is empty and the track pointer is null, so an effect loaded earlier can
// no longer be played.
TEST_F(SoundTest, ShutdownForgetsTheEffectsAndTheTrack) {
    loadEffects({sampleObject("0", "ui::accept")});
    shutdownSound();
    EXPECT_EQ(musicTrack, nullptr);
    EXPECT_TRUE(soundEffects.empty());
    EXPECT_FALSE(playSample("ui::accept", SoundParams()));
}

} // namespace
