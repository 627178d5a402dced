#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "media/sound.hpp"
#include "platform/file_replace.hpp"
#include "platform/lost_display.hpp"
#include "support/display_loss.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/forked_child.hpp"
#include "support/log_capture.hpp"
#include "support/small_file_system.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

const char defaultLines[] = "mute=0\n"
                            "sfxVolume=1\n"
                            "musicVolume=1\n"
                            "screenWidth=640\n"
                            "screenHeight=480\n"
                            "colorDepth=32\n"
                            "fullscreen=1\n"
                            "fpsDisplay=0\n"
                            "averageFps=1\n"
                            "particleEffects=1\n"
                            "debugFlag1=0\n"
                            "debugFlag2=0\n"
                            "debugFlag3=0\n"
                            "contentLogging=0\n"
                            "disableQuestionaire=1\n"
                            "disableUpdater=1\n"
                            "shouldCache=1\n"
                            "shouldCacheBigStuff=1\n"
                            "guid=1234\n"
                            "yieldCPU=1\n";

TEST(SettingsTest, AFreshRecordIsSavedAsTheTwentyDefaultLines) {
    TempFolder folder;
    Settings fresh;
    EXPECT_GE(fresh.guid, 0);
    EXPECT_LT(fresh.guid, 32768);
    fresh.path = folder / "settings.txt";
    fresh.guid = 1234;
    fresh.save();
    EXPECT_EQ(readFile(folder / "settings.txt"), defaultLines);
    // The old content is replaced whole, with its permissions, and nothing is left beside it.
    std::filesystem::permissions(fresh.path, std::filesystem::perms(0640));
    fresh.save();
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.txt"});
    EXPECT_EQ(std::filesystem::status(fresh.path).permissions(), std::filesystem::perms(0640));
}

TEST(SettingsTest, ValuesAreWrittenAsAStreamWritesThem) {
    TempFolder folder;
    Settings changed;
    changed.path = folder / "settings.txt";
    changed.sfxVolume = 0.125f;
    changed.musicVolume = 1.0f / 3;
    changed.screenWidth = -5;
    changed.debugFlag3 = true;
    changed.contentLogging = true;
    changed.guid = 0;
    const std::pair<int, const char*> yields[] = {{0, "0"}, {2, "2"}, {3, "1"}, {-1, "1"}};
    for (const auto& [value, written] : yields) {
        changed.yieldCPU = value;
        changed.save();
        const std::string text = readFile(changed.path);
        EXPECT_NE(text.find("sfxVolume=0.125\nmusicVolume=0.333333\nscreenWidth=-5\n"),
                  std::string::npos);
        EXPECT_NE(text.find("debugFlag3=1\ncontentLogging=1\ndisableQuestionaire=1\n"),
                  std::string::npos);
        EXPECT_NE(text.find("\nguid=0\nyieldCPU=" + std::string(written) + "\n"), std::string::npos)
            << value;
        // The limit is only for the file: memory keeps the value.
        EXPECT_EQ(changed.yieldCPU, value);
    }
}

TEST(SettingsTest, ADamagedFileKeepsEveryFieldThatDoesNotParse) {
    TempFolder folder;
    writeFile(folder / "settings.txt",
              "mute=yes sfxVolume=0.25 musicVolume=loud\r\n"
              "screenWidth=800x600 screenHeight=99999999999 colorDepth=\n"
              "fullscreen=0 fpsDisplay=2 averageFps=01 particleEffects=0\n"
              "debugFlag1=true debugFlag2=1 disableUpdater=0 guid=77 yieldCPU=5\n"
              "guid=78 unknownKey=3 shouldCache=\"0\"\n");
    Settings loaded;
    loaded.path = folder / "settings.txt";
    loaded.load();
    const Settings defaults;
    EXPECT_EQ(loaded.mute, defaults.mute);
    EXPECT_FLOAT_EQ(loaded.sfxVolume, 0.25f);
    EXPECT_FLOAT_EQ(loaded.musicVolume, 1.0f);
    EXPECT_EQ(loaded.screenWidth, 800);
    EXPECT_EQ(loaded.screenHeight, 480);
    EXPECT_EQ(loaded.colorDepth, 32);
    EXPECT_FALSE(loaded.fullscreen);
    EXPECT_FALSE(loaded.fpsDisplay);
    EXPECT_TRUE(loaded.averageFps);
    EXPECT_FALSE(loaded.particleEffects);
    EXPECT_FALSE(loaded.debugFlag1);
    EXPECT_TRUE(loaded.debugFlag2);
    EXPECT_FALSE(loaded.debugFlag3);
    EXPECT_TRUE(loaded.disableQuestionaire);
    EXPECT_FALSE(loaded.disableUpdater);
    EXPECT_FALSE(loaded.shouldCache);
    EXPECT_TRUE(loaded.shouldCacheBigStuff);
    EXPECT_FALSE(loaded.contentLogging);
    EXPECT_EQ(loaded.guid, 78);
    EXPECT_EQ(loaded.yieldCPU, 5);

    // Keys the record does not have are gone after the next save.
    loaded.save();
    const std::string text = readFile(loaded.path);
    EXPECT_EQ(text.find("unknownKey"), std::string::npos);
    EXPECT_NE(text.find("\nyieldCPU=1\n"), std::string::npos);
}

TEST(SettingsTest, LoadLogsTheDebugFlagsBeforeAndAfter) {
    TempFolder folder;
    Settings loaded;
    loaded.path = folder / "settings.txt";
    loaded.debugFlag2 = true;
    {
        LogCapture log(gameLog);
        loaded.load(); // no file: nothing changes
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"LoadING settings(" + loaded.path + "). 0, 1, 0",
                                            "Loaded settings. 0, 1, 0"}));
    }
    writeFile(loaded.path, "debugFlag1=1\ndebugFlag3=1\n");
    LogCapture log(gameLog);
    loaded.load();
    EXPECT_EQ(log.lines().at(1), "Loaded settings. 1, 1, 1");
}

TEST(SettingsTest, SaveAndLoadGiveBackEveryField) {
    TempFolder folder;
    Settings saved;
    saved.path = folder / "settings.txt";
    saved.mute = true;
    saved.sfxVolume = 0.4f;
    saved.musicVolume = 0.7f;
    saved.screenWidth = 1024;
    saved.screenHeight = 768;
    saved.colorDepth = 16;
    saved.fullscreen = false;
    saved.fpsDisplay = true;
    saved.averageFps = false;
    saved.particleEffects = false;
    saved.debugFlag1 = true;
    saved.debugFlag2 = true;
    saved.debugFlag3 = true;
    saved.disableQuestionaire = false;
    saved.disableUpdater = false;
    saved.shouldCache = false;
    saved.shouldCacheBigStuff = false;
    saved.contentLogging = true;
    saved.guid = 31000;
    saved.yieldCPU = 2;
    saved.save();

    Settings loaded;
    loaded.path = saved.path;
    loaded.load();
    loaded.save();
    EXPECT_EQ(readFile(loaded.path), readFile(saved.path));
    EXPECT_FLOAT_EQ(loaded.sfxVolume, 0.4f);
    EXPECT_EQ(loaded.guid, 31000);
    EXPECT_EQ(loaded.colorDepth, 16);
}

TEST(SettingsTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    TempFolder folder;
    writeFile(folder / "settings.txt", defaultLines);
    Settings changed;
    changed.path = folder / "settings.txt";
    changed.fullscreen = false;
    LogCapture errors(errorLog);
    {
        FileSizeLimit diskFull(10);
        changed.save();
    }
    EXPECT_EQ(readFile(folder / "settings.txt"), defaultLines);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.txt"});
    ASSERT_EQ(errors.lines().size(), 1u);
    EXPECT_EQ(errors.lines()[0].rfind("Warning, unable to write settings to " + changed.path, 0),
              0u);

    // A folder that does not exist fails the same way.
    changed.path = folder / "missing/settings.txt";
    changed.save();
    EXPECT_EQ(errors.lines().size(), 2u);
}

// Arming the start-up guard can take the disk's last free block; clearing it must not need one.
TEST(SettingsTest, AFullDiskStillTakesTheSameSizedRecordThatClearsTheGuard) {
    SmallFileSystem disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    Settings armed;
    armed.path = disk / "settings.txt";
    armed.guid = 1234;
    armed.debugFlag3 = true;
    ASSERT_TRUE(armed.save());
    ASSERT_TRUE(disk.fill());

    LogCapture errors(errorLog);
    armed.debugFlag3 = false;
    EXPECT_TRUE(armed.save());
    EXPECT_EQ(readFile(armed.path), defaultLines);
    EXPECT_TRUE(errors.lines().empty());

    // A longer record has no room: the old file stays whole and the failure is told.
    armed.screenWidth = 1024;
    EXPECT_FALSE(armed.save());
    EXPECT_EQ(readFile(armed.path), defaultLines);
    ASSERT_EQ(errors.lines().size(), 1u);
    EXPECT_NE(errors.lines()[0].find(std::strerror(ENOSPC)), std::string::npos)
        << errors.lines()[0];
    EXPECT_EQ(folderEntries(disk.path()),
              (std::vector<std::string>{SmallFileSystem::filler, "settings.txt"}));
}

// Settings and profiles sit below the sound layer, which must still hear what they apply.
TEST(SettingsTest, AppliedVolumesReachTheMixerAndMuteSilencesThem) {
    Settings chosen;
    chosen.sfxVolume = 0.25f;
    chosen.applyVolumes();
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.25f);
    chosen.mute = true;
    chosen.applyVolumes();
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.0f);

    Profile player;
    player.sfxVolume = 0.75f;
    player.applySettings();
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.75f);
    player.mute = true;
    player.applySettings();
    EXPECT_FLOAT_EQ(getSfxVolume(), 0.0f);
    EXPECT_FLOAT_EQ(player.sfxVolume, 0.75f);
}

// The game's end saving the settings on a full disk, where only a rewrite in place fits, while
// the end is cut short: in a child process, which the end ends. The disk is a small tmpfs, whose
// files no busy disk holds up.
namespace cut_rewrite {

using namespace std::chrono_literals;

// The player's file before the end: muted, with a line this record no longer writes. The end
// unmutes: one byte changes and the tail goes.
const std::string before = std::string("mute=1") + (defaultLines + 6) + "oldKey=1\n";

std::string settingsPath;
std::atomic<bool> saveMayBegin{false};
std::atomic<bool> saveReturned{false};

[[noreturn]] void stayForGood() {
    for (;;)
        pause();
}

void saveTheSettings() {
    Settings unmuted;
    unmuted.path = settingsPath;
    unmuted.guid = 1234;
    (void)unmuted.save();
    saveReturned = true;
}

// The end saves at once, then stays stuck.
void saveAndStay(platform::LostDisplayEnding) {
    saveTheSettings();
    stayForGood();
}

// The end is stuck until the cut is decided, then saves.
void saveOnceCut(platform::LostDisplayEnding) {
    while (!saveMayBegin)
        std::this_thread::sleep_for(1ms);
    saveTheSettings();
    stayForGood();
}

void reportTheCut() {
    reportToParent("cut short");
}

// Lets the stuck end save, and waits for its save to return before the process ends.
void reportTheCutAndLetTheSaveBegin() {
    reportTheCut();
    saveMayBegin = true;
    while (!saveReturned)
        std::this_thread::sleep_for(1ms);
}

// A disk that takes seconds to cut the file's tail, longer than the end may stall but not as
// long as a cut waits for a rewrite in place.
int slowCut(int fd, off_t length) {
    std::this_thread::sleep_for(3s);
    return ::ftruncate(fd, length);
}

const platform::FileFinishCalls slowCutDisk{::fsync, ::close, slowCut};

} // namespace cut_rewrite

TEST(SettingsTest, ACutEndNeverLeavesTheSettingsHalfRewrittenInPlace) {
    using namespace cut_rewrite;
    const struct {
        const char* name;
        void (*ending)(platform::LostDisplayEnding);
        void (*cutShort)();
        const platform::FileFinishCalls* disk;
        // What the file holds once the end is over.
        std::string after;
    } cases[] = {
        // The cut is decided while the tail is being cut: it waits for the file to be whole.
        {"cut during the rewrite", saveAndStay, reportTheCut, &slowCutDisk, defaultLines},
        // Decided before the rewrite begins, the cut lets no byte be written.
        {"rewrite begun after the cut", saveOnceCut, reportTheCutAndLetTheSaveBegin, nullptr,
         before},
    };
    // A disk of its own for each, full once the file is on it: no room for a replacement.
    std::vector<std::unique_ptr<SmallFileSystem>> disks;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        disks.push_back(std::make_unique<SmallFileSystem>(64 * 1024));
        if (!disks.back()->isMounted())
            GTEST_SKIP() << disks.back()->whyNot();
        writeFile(*disks.back() / "settings.txt", before);
        ASSERT_TRUE(disks.back()->fill());
    }
    std::vector<ForkedChild> children;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        const std::string path = *disks[k] / "settings.txt";
        children.push_back(forkChild([&c, path] {
            settingsPath = path;
            platform::setFileFinishCalls(c.disk);
            platform::LostDisplayLimits limits;
            // Far longer than the steps of a save take, far shorter than the 3 s tail cut and
            // the 5 s a cut waits for a file to be whole.
            limits.stalledFor = 1s;
            platform::endOnLostDisplay(c.ending, c.cutShort, limits);
            reportTheDisplayGone();
        }));
    }
    for (std::size_t k = 0; k < children.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        // Guards a child that never ends: each is over within seconds.
        const ChildEnd ended = waitForChild(children[k], 30s);
        EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
        // Ended by the cut, the end being stuck.
        EXPECT_EQ(ended.report, "cut short");
        EXPECT_EQ(readFile(*disks[k] / "settings.txt"), cases[k].after);
        EXPECT_EQ(folderEntries(disks[k]->path()),
                  (std::vector<std::string>{SmallFileSystem::filler, "settings.txt"}));
    }
}

} // namespace
