/*
 * Exercises MusicTrack and the free music functions against a RecordingSoundOutput that logs
 * stream starts, stops, pauses, resumes, polls and voice volumes. The fixture writes a datafile
 * holding modules "a" and "b" plus a plain data object, loads it, creates the global musicTrack
 * and captures the error log. Volumes move only on pollMusic: each poll steps the fade toward its
 * target, so the tests count polls. The voice receives 255 times the track volume times the master
 * volume, with the fraction dropped.
 */
#include "media/music_track.hpp"

#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "media/sound.hpp"
#include "support/recording_sound_output.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <aldumb.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace {

using Events = std::vector<std::string>;

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        dumb_register_dat_it(DUMB_DAT_IT);
        writeDatafile(
            folder / "music.dat",
            {datafileFolder("music", {moduleObject("a.it", "a"), moduleObject("b.it", "b"),
                                      DatafileObject{"bad.it", "DATA", "x", {}, {}}})});
        gameData.setFileName(folder / "music.dat");
        ASSERT_TRUE(gameData.load());
        musicTrack = new MusicTrack();
        errorLog.addStream(&errors);
    }
    void TearDown() override {
        shutdownSound();
        gameData.unloadAll();
        errorLog.removeStream(&errors);
    }

    DUH* module(const std::string& name) {
        return static_cast<DUH*>(gameData.find("music/" + name + ".it"));
    }
    // Polls until the fade ends; the number of polls it took.
    int pollsUntilTheFadeEnds() {
        int polls = 0;
        // The cap of 1000 polls keeps a fade that never ends from looping for ever.
        while (musicTrack->getFadeMode() != 0 && polls < 1000) {
            pollMusic();
            ++polls;
        }
        return polls;
    }

    RecordingSoundOutput output;
    TempFolder folder;
    std::ostringstream errors;
};

TEST_F(MusicTest, PlayMusicStartsTheModuleInSilenceAndFadesItInPerPoll) {
    ASSERT_TRUE(playMusic("a", 0.02f));
    ASSERT_EQ(output.starts.size(), 1u);
    const MusicStart& start = output.starts[0];
    EXPECT_EQ(start.module, module("a"));
    EXPECT_EQ(start.channels, 2);
    EXPECT_EQ(start.position, 0);
    EXPECT_EQ(start.volume, 1.0f);
    EXPECT_EQ(start.bufferSize, 10000);
    EXPECT_EQ(start.frequency, 44100);
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);
    EXPECT_EQ(musicTrack->getName(), "music/a.it");
    EXPECT_EQ(output.lastMusicVolume(), 0);

    pollMusic();
    // The fraction is dropped: 5.1 reaches the voice as 5.
    EXPECT_EQ(output.lastMusicVolume(), 5); // 255 x 0.02
    // Counting this first poll, 51 polls end the fade at full volume, and every one of them polls
    // stream 1.
    EXPECT_EQ(pollsUntilTheFadeEnds() + 1, 51);
    EXPECT_EQ(musicTrack->getVolume(), 1.0f);
    EXPECT_EQ(output.lastMusicVolume(), 255);
    EXPECT_EQ(output.countEvents("poll 1"), 51);
}

TEST_F(MusicTest, AStepOfOneIsAtFullVolumeAfterOnePoll) {
    ASSERT_TRUE(playMusic("a", 1.0f));
    EXPECT_EQ(pollsUntilTheFadeEnds(), 1);
    EXPECT_EQ(output.lastMusicVolume(), 255);
}

TEST_F(MusicTest, AnotherModuleReplacesTheOldOneAtOnce) {
    ASSERT_TRUE(playMusic("a", 1.0f));
    pollMusic();
    output.takeEvents();
    ASSERT_TRUE(playMusic("b", 0.5f));
    // The old stream is stopped and a new one started in the same call; the new fade starts from
    // 0, and its 0.5 step needs two polls.
    EXPECT_EQ(output.takeEvents(), (Events{"stop 1", "start 2"}));
    EXPECT_EQ(output.starts[1].module, module("b"));
    EXPECT_EQ(musicTrack->getName(), "music/b.it");
    EXPECT_EQ(musicTrack->getVolume(), 0.0f);
    EXPECT_EQ(pollsUntilTheFadeEnds(), 2);
}

TEST_F(MusicTest, TheModuleAlreadyPlayingRestartsFromItsBeginning) {
    ASSERT_TRUE(playMusic("a", 1.0f));
    pollMusic();
    output.takeEvents();
    ASSERT_TRUE(playMusic("a", 1.0f));
    // Naming the playing module still makes a new stream from position 0 at volume 0, and one poll
    // of step 1 brings it back.
    EXPECT_EQ(output.takeEvents(), (Events{"stop 1", "start 2"}));
    EXPECT_EQ(output.starts[1].module, module("a"));
    EXPECT_EQ(output.starts[1].position, 0);
    EXPECT_EQ(output.lastMusicVolume(), 0);
    pollMusic();
    EXPECT_EQ(output.lastMusicVolume(), 255);
}

TEST_F(MusicTest, AMissingModuleLeavesTheMusicPlayingAndFadesItBackIn) {
    // With nothing playing, a missing name fails; with a module playing, it succeeds, keeps that
    // module and fades it in again from 0 at the given step.
    EXPECT_FALSE(playMusic("missing", 1.0f));
    EXPECT_TRUE(output.starts.empty());
    EXPECT_EQ(musicTrack->getState(), MusicTrack::stopped);

    ASSERT_TRUE(playMusic("a", 1.0f));
    pollMusic();
    output.takeEvents();
    EXPECT_TRUE(playMusic("missing", 0.5f));
    EXPECT_EQ(output.takeEvents(), Events{});
    EXPECT_EQ(musicTrack->getName(), "music/a.it");
    EXPECT_EQ(output.lastMusicVolume(), 0);
    EXPECT_EQ(pollsUntilTheFadeEnds(), 2);
    EXPECT_EQ(output.lastMusicVolume(), 255);
}

TEST_F(MusicTest, AnObjectThatIsNoModuleIsNotPlayed) {
    EXPECT_FALSE(playMusic("bad", 1.0f));
    EXPECT_TRUE(output.starts.empty());
    EXPECT_NE(errors.str().find("Warning, \"music/bad.it\" is not an Impulse Tracker module.\n"),
              std::string::npos);
    ASSERT_TRUE(playMusic("a", 1.0f));
    // Once a module plays, a name that is no module returns true and the playing module stays.
    EXPECT_TRUE(playMusic("bad", 1.0f));
    EXPECT_EQ(musicTrack->getModule(), module("a"));
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);
}

TEST_F(MusicTest, FadingOutEndsAtThe101stPollAndKeepsPlayingSilently) {
    ASSERT_TRUE(playMusic("a", 1.0f));
    pollMusic();
    fadeOutMusic(0.01f);
    // From full volume, steps of 0.01 take 101 polls to end; the stream keeps running, with no
    // stop event.
    EXPECT_EQ(pollsUntilTheFadeEnds(), 101);
    EXPECT_EQ(musicTrack->getVolume(), 0.0f);
    EXPECT_EQ(output.lastMusicVolume(), 0);
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);
    EXPECT_EQ(output.countEvents("stop"), 0);
}

TEST_F(MusicTest, AFadeToSilenceStopsOnlyWithAnEndActionAboveOneUpToTwo) {
    struct Case {
        float target, endAction;
        bool stops;
    } cases[] = {
        {0.0f, 1.0f, false}, {0.0f, 1.5f, true},  {0.0f, 2.0f, true},
        {0.0f, 2.5f, false}, {0.1f, 1.5f, false},
    };
    // Each case fades from full volume in steps of 0.25, four polls; the track stops only for
    // target 0 with an end action of 1.5 or 2, not for 1, 2.5 or a target of 0.1.
    for (const Case& c : cases) {
        ASSERT_TRUE(playMusic("a", 1.0f));
        pollMusic();
        ASSERT_TRUE(musicTrack->setFade(1, 0.25f, c.target, c.endAction));
        EXPECT_EQ(pollsUntilTheFadeEnds(), 4);
        EXPECT_EQ(musicTrack->getState(), c.stops ? MusicTrack::stopped : MusicTrack::playing)
            << c.target << ", " << c.endAction;
    }
}

TEST_F(MusicTest, SetFadeStoresAPositiveStepAndAClampedTarget) {
    // The negative step is stored as 0.05 and the target 1.7 clamped to 1.
    EXPECT_TRUE(musicTrack->setFade(1, -0.05f, 1.7f, 0.0f));
    EXPECT_EQ(musicTrack->getFadeMode(), 1);
    EXPECT_EQ(musicTrack->getFadeStep(), 0.05f);
    EXPECT_EQ(musicTrack->getFadeTarget(), 1.0f);

    // Mode 2 is refused and changes nothing; mode 0 is taken but leaves the step and target as
    // they were.
    EXPECT_FALSE(musicTrack->setFade(2, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(musicTrack->getFadeMode(), 1);
    EXPECT_EQ(musicTrack->getFadeStep(), 0.05f);

    EXPECT_TRUE(musicTrack->setFade(0, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(musicTrack->getFadeMode(), 0);
    EXPECT_EQ(musicTrack->getFadeStep(), 0.05f);
    EXPECT_EQ(musicTrack->getFadeTarget(), 1.0f);
}

TEST_F(MusicTest, AFadeToTheCurrentVolumeEndsAtTheFirstPoll) {
    ASSERT_TRUE(playMusic("a", 1.0f));
    pollMusic();
    // The target equals the volume already reached, so the first poll ends the fade.
    musicTrack->setFade(1, 0.01f, 1.0f, 0.0f);
    EXPECT_EQ(pollsUntilTheFadeEnds(), 1);
    EXPECT_EQ(musicTrack->getVolume(), 1.0f);
}

TEST_F(MusicTest, PauseFreezesTheStreamAndTheFadeUntilResumed) {
    ASSERT_TRUE(playMusic("a", 0.25f));
    pollMusic();
    output.takeEvents();
    toggleMusicPause();
    EXPECT_EQ(musicTrack->getState(), MusicTrack::paused);
    // While paused, polls neither reach the stream nor move the fade: the volume stays at 0.25.
    pollMusic();
    pollMusic();
    EXPECT_EQ(output.takeEvents(), Events{"pause 1"});
    EXPECT_EQ(musicTrack->getVolume(), 0.25f);

    toggleMusicPause();
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);
    pollMusic();
    // The first poll after resuming steps the fade again, 0.25 to 0.5.
    EXPECT_EQ(output.takeEvents(), (Events{"resume 1", "poll 1"}));
    EXPECT_EQ(musicTrack->getVolume(), 0.5f);

    // play() on a paused track resumes it rather than starting a second stream.
    toggleMusicPause();
    musicTrack->play();
    EXPECT_EQ(output.takeEvents(), (Events{"pause 1", "resume 1"}));
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);

    stopMusic();
    // After stopMusic, toggling the pause does not pause the stopped stream: only the stop event
    // is recorded.
    toggleMusicPause();
    pollMusic();
    EXPECT_EQ(output.takeEvents(), Events{"stop 1"});
    EXPECT_EQ(musicTrack->getState(), MusicTrack::stopped);
}

TEST_F(MusicTest, VolumesReachTheVoiceOnlyWhilePlaying) {
    setMusicMasterVolume(0.5f);
    // Without a stream the master volume is stored but sent nowhere.
    EXPECT_TRUE(output.musicVolumes.empty());
    EXPECT_EQ(getMusicMasterVolume(), 0.5f);

    ASSERT_TRUE(playMusic("a", 1.0f));
    pollMusic();
    // 0.5 x 255 = 127.5, sent as 127; 1.7 is clamped to 1, and a track volume of -1 gives 0.
    EXPECT_EQ(output.lastMusicVolume(), 127);
    setMusicMasterVolume(1.7f);
    EXPECT_EQ(getMusicMasterVolume(), 1.0f);
    EXPECT_EQ(output.lastMusicVolume(), 255);
    musicTrack->setVolume(-1.0f);
    EXPECT_EQ(output.lastMusicVolume(), 0);

    toggleMusicPause();
    const std::size_t calls = output.musicVolumes.size();
    setMusicMasterVolume(0.25f);
    // A paused track gets no volume call when the master volume changes.
    EXPECT_EQ(output.musicVolumes.size(), calls);
}

TEST_F(MusicTest, AStreamThatCannotStartLeavesTheTrackStoppedUntilTheNextPlay) {
    output.refuseStart = true;
    // playMusic reports success even though the stream refused to start; the module is kept, but
    // the track stays stopped and polls do nothing.
    EXPECT_TRUE(playMusic("a", 1.0f));
    EXPECT_EQ(musicTrack->getState(), MusicTrack::stopped);
    EXPECT_EQ(musicTrack->getModule(), module("a"));
    pollMusic();
    EXPECT_EQ(output.takeEvents(), Events{});

    output.refuseStart = false;
    musicTrack->play();
    EXPECT_EQ(musicTrack->getState(), MusicTrack::playing);
    EXPECT_EQ(output.starts.size(), 1u);
}

// Modules missing from the whole file are loaded one by one under their lower-case name.
TEST_F(MusicTest, AModuleNamedAgainInOtherCaseStaysLoaded) {
    DataFile singles(folder / "music.dat");
    MusicTrack track;
    // Loading the upper-case name and then the lower-case one gives the same module, and the
    // track's name becomes the lower-case one.
    ASSERT_TRUE(track.load("music/A.it", &singles));
    DUH* loaded = track.getModule();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(track.load("music/a.it", &singles));
    EXPECT_EQ(track.getModule(), loaded);
    EXPECT_EQ(track.getName(), "music/a.it");
    std::string name = "music/a.it";
    EXPECT_EQ(singles.get(name), loaded);
    EXPECT_GT(duh_get_length(track.getModule()), 0);

    ASSERT_TRUE(track.load("music/b.it", &singles));
    EXPECT_NE(track.getModule(), loaded);
    track.unload();
    singles.unloadAll();
}

} // namespace
