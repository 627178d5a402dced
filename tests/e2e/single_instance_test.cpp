// One game at a time on a per-user folder: a second start is refused before it touches a
// file there, a game killed outright leaves the folder free, and an update's new build waits
// for the game that started it to close.
#include "core/profile.hpp"
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace std::chrono_literals;

// A player's machine with one profile on it, and the game's folder as it names it.
class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder() + "profiles");
        writeFile(folder() + "settings.txt", "fullscreen=0\n");
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        Profile player;
        player.setDefaults();
        player.name = "Alice";
        player.levels[1] = {480, 3};
        ASSERT_TRUE(player.save(profile()));
        allegro_exit();
        profileBytes = readFile(profile());
    }

    std::string folder() const { return home / "Quorbel/"; }
    std::string profile() const { return folder() + "profiles/Alice"; }
    std::string log() const { return folder() + "log.txt"; }
    std::map<std::string, std::string> environment() const {
        return {{"APPDATA", home.path()}, {"DISPLAY", x.display()}};
    }

    // Starts another game on the folder and expects it turned away at once, saying why.
    void expectRefused(const std::string& name) {
        GameProcess second(QUORBEL_BINARY, {}, environment(), home / (name + ".err"),
                           home / (name + ".out"));
        const std::optional<int> code = second.waitForExit(60s);
        ASSERT_TRUE(code.has_value()) << "the second game is still running";
        EXPECT_NE(*code, 0);
        EXPECT_EQ(readFile(home / (name + ".err")),
                  "Quorbel is already running for this user folder: " + folder() + "\n");
        EXPECT_EQ(readFile(home / (name + ".out")), "");
    }

    XServer x;
    TempFolder home;
    std::string profileBytes;
};

TEST_F(SharedFolderTest, ASecondStartIsRefusedAndTheFirstGameLosesNothing) {
    GameProcess first(QUORBEL_BINARY, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    const std::string logSoFar = readFile(log());
    const std::string errorsSoFar = readFile(folder() + "errors.txt");

    expectRefused("second");
    EXPECT_EQ(readFile(log()), logSoFar);
    EXPECT_EQ(readFile(folder() + "errors.txt"), errorsSoFar);

    closeWindow(x.display(), window);
    EXPECT_EQ(first.waitForExit(60s), std::optional<int>(0));
    // The first game's whole run, and only it.
    const std::string finalLog = readFile(log());
    EXPECT_EQ(finalLog.substr(0, logSoFar.size()), logSoFar);
    const auto lines = logLines(log());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Quorbel starting."), 1);
    EXPECT_EQ(readFile(folder() + "errors.txt").substr(0, errorsSoFar.size()), errorsSoFar);
    EXPECT_EQ(readFile(profile()), profileBytes);
}

// The lock goes with the process, however it ends: no file left behind keeps the player out.
TEST_F(SharedFolderTest, AGameKilledOutrightLeavesTheFolderFreeForTheNextStart) {
    GameProcess first(QUORBEL_BINARY, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    expectRefused("while-running");
    first.signal(SIGKILL);
    EXPECT_EQ(first.waitForExit(60s), std::nullopt);
    EXPECT_EQ(first.endingSignal(), SIGKILL);

    std::filesystem::remove(log());
    GameProcess next(QUORBEL_BINARY, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    closeWindow(x.display(), window);
    EXPECT_EQ(next.waitForExit(60s), std::optional<int>(0));
    EXPECT_EQ(readFile(profile()), profileBytes);
}

// The running game starts the update and ends: the update waits for it to let the folder go,
// puts itself in the game's place and starts it, which waits in turn for the update to end.
TEST_F(SharedFolderTest, AnUpdateStartedWhileTheGameRunsWaitsForItToClose) {
    const std::string update = home / "update.exe";
    const std::string game = home / "game";
    std::filesystem::copy_file(QUORBEL_BINARY, update);
    std::filesystem::copy_file(QUORBEL_BINARY, game);
    GameProcess old(game, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    const unsigned long oldWindow = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(oldWindow, 0u);

    GameProcess updater(update, {"--replace", game}, environment(), home / "updater.err");
    // Waiting, not refused, while the game is still up.
    EXPECT_EQ(updater.waitForExit(2s), std::nullopt) << readFile(home / "updater.err");
    closeWindow(x.display(), oldWindow);
    EXPECT_EQ(old.waitForExit(60s), std::optional<int>(0));
    EXPECT_EQ(updater.waitForExit(60s), std::optional<int>(0)) << readFile(home / "updater.err");
    EXPECT_EQ(readFile(home / "updater.err").find("already running"), std::string::npos);

    ASSERT_TRUE(waitForFileText(log(), "lets play the game.", 60s)) << readFile(log());
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u) << "the replaced game did not start";
    EXPECT_FALSE(std::filesystem::exists(update));
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    closeWindow(x.display(), window);
    ASSERT_TRUE(waitForFileText(log(), "Quorbel shutdown.", 60s));
    const auto lines = logLines(log());
    const std::vector<std::string> expected{"Waiting for game to close.", "Deleting " + update,
                                            "Alright, we're done with that, lets play the game.",
                                            "Quorbel starting."};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
}

} // namespace
