// The player's folder as a crash or a full disk may leave it, played on the real binary: huge
// files are passed over without holding up the start, and a save's temporary is no player.
#include "core/profile.hpp"
#include "support/first_player.hpp"
#include "support/game_process.hpp"
#include "support/player_hands.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace std::chrono_literals;

class PlayerFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder() + "profiles");
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    }
    void TearDown() override { allegro_exit(); }

    std::string folder() const { return home / "Quorbel/"; }
    std::string log() const { return folder() + "log.txt"; }
    std::map<std::string, std::string> environment() const {
        return {{"APPDATA", home.path()}, {"DISPLAY", x.display()}};
    }
    void saveProfile(const std::string& path, const std::string& name, int levelsWon) {
        Profile player;
        player.setDefaults();
        player.name = name;
        for (int level = 1; level <= levelsWon; ++level)
            player.levels[std::uint16_t(level)] = {300 + level, 3};
        ASSERT_TRUE(player.save(path));
    }
    // The lines that say the file was too large to read, whichever reader's limit they name.
    static int tooLargeLines(const std::string& log, const std::string& file) {
        const auto lines = logLines(log);
        const std::string start = "Warning, " + file + " is larger than ";
        const std::string end = " bytes and was not read.";
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(start, 0) == 0 && line.size() > start.size() + end.size() &&
                   line.compare(line.size() - end.size(), end.size(), end) == 0;
        }));
    }

    XServer x;
    TempFolder home;
};

// Three gigabytes of nothing (a sparse file takes no disk) as the settings, and as a player's
// preferences: each is said once and treated as missing, the settings written anew.
TEST_F(PlayerFolderTest, HugeSettingsAndPreferencesAreSkippedAndTheFirstPageShows) {
    saveProfile(folder() + "profiles/Alice", "Alice", 2);
    const std::string settingsFile = folder() + "settings.txt";
    const std::string prefsFile = folder() + "profiles/Alice.prefs";
    const off_t huge = off_t(3) << 30;
    writeFile(settingsFile, "");
    ASSERT_EQ(truncate(settingsFile.c_str(), huge), 0);
    ASSERT_EQ(truncate(prefsFile.c_str(), huge), 0);

    GameProcess game(QUORBEL_BINARY, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));

    const std::string errors = folder() + "errors.txt";
    EXPECT_EQ(tooLargeLines(errors, settingsFile), 1) << readFile(errors);
    // Read as Alice's preferences and tried as a profile of its own, and said once.
    EXPECT_EQ(tooLargeLines(errors, prefsFile), 1) << readFile(errors);
    // The settings as any unreadable file leaves them: the defaults, saved.
    EXPECT_LT(std::filesystem::file_size(settingsFile), 1024u);
    const auto settingsLines = fileLines(settingsFile);
    EXPECT_NE(std::find(settingsLines.begin(), settingsLines.end(), "screenWidth=640"),
              settingsLines.end());
    // Nobody played Alice: her files are as they were.
    EXPECT_EQ(std::filesystem::file_size(prefsFile), std::uintmax_t(huge));
    Profile alice;
    EXPECT_TRUE(alice.load(folder() + "profiles/Alice"));
    EXPECT_EQ(alice.levels.size(), 2u);
}

// A game killed between writing a save's temporary and renaming it left a whole profile under
// the temporary's name. The first page finds no player, so it asks for one; that name is free,
// and the temporary stays as it was all through the run.
TEST_F(PlayerFolderTest, ATemporaryLeftByAKilledSaveIsNoPlayer) {
    ASSERT_TRUE(PlayerHands::available()) << "xdotool is missing: scripts/install-deps "
                                             "installs it";
    writeFile(folder() + "settings.txt", "fullscreen=0\n");
    const std::string temporary = folder() + "profiles/.Alice.k3Xq9Z";
    saveProfile(temporary, "Alice", 3);
    std::filesystem::remove(temporary + ".prefs");
    const std::string temporaryBytes = readFile(temporary);

    FirstPlayerGame game(QUORBEL_BINARY, environment());
    ASSERT_TRUE(game.makePlayer("Alice"));
    const std::string alicePath = folder() + "profiles/Alice";
    EXPECT_EQ(readFile(temporary), temporaryBytes);
    closeWindow(x.display(), game.window());
    EXPECT_EQ(game.process().waitForExit(60s), std::optional<int>(0));

    EXPECT_EQ(readFile(temporary), temporaryBytes);
    Profile made;
    ASSERT_TRUE(made.load(alicePath));
    EXPECT_EQ(made.name, "Alice");
    EXPECT_TRUE(made.levels.empty());
}

} // namespace
