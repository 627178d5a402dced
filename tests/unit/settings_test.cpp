#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "media/sound.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/log_capture.hpp"
#include "support/small_file_system.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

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

} // namespace
