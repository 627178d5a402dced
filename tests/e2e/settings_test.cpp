#include "support/game_process.hpp"
#include "support/small_file_system.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> defaultLines{
    "mute=0",           "sfxVolume=1",          "musicVolume=1",         "screenWidth=640",
    "screenHeight=480", "colorDepth=32",        "fullscreen=1",          "fpsDisplay=0",
    "averageFps=1",     "particleEffects=1",    "debugFlag1=0",          "debugFlag2=0",
    "debugFlag3=0",     "contentLogging=0",     "disableQuestionaire=1", "disableUpdater=1",
    "shouldCache=1",    "shouldCacheBigStuff=1"};

// A player's machine: its own X display and per-user folder, with "settings.txt" as given; the
// folder is under `homeFolder` when one is given.
class Machine {
public:
    explicit Machine(const std::string& settingsText = "", const std::string& homeFolder = "")
        : home(homeFolder.empty() ? ownHome.path() : homeFolder) {
        std::filesystem::create_directories(folder());
        if (!settingsText.empty())
            writeFile(settingsFile(), settingsText);
    }

    std::string folder() const { return home + "Quorbel/"; }
    std::string settingsFile() const { return folder() + "settings.txt"; }

    // Starts the game, waits for its window, closes it as a player would; the exit code.
    std::optional<int> playAndClose() {
        GameProcess game(QUORBEL_BINARY, {}, environment());
        const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
        EXPECT_NE(window, 0u) << "no game window";
        if (window)
            closeWindow(x.display(), window);
        return game.waitForExit(60s);
    }

    std::optional<int> runToItsEnd() {
        GameProcess game(QUORBEL_BINARY, {}, environment());
        return game.waitForExit(60s);
    }

    // Starts the game and kills it once its log shows the line; whether the line came.
    bool killOnceLogged(const std::string& line) {
        // Each frame of the loading screen waits a second for a retrace that never hurries:
        // the set-up is still running when the kill comes.
        auto withRetrace = environment();
        withRetrace["QUORBEL_RETRACE_MS"] = "1000";
        GameProcess game(QUORBEL_BINARY, {}, withRetrace);
        const bool logged = waitForFileText(folder() + "log.txt", line, 60s);
        game.signal(SIGKILL);
        EXPECT_EQ(game.waitForExit(60s), std::nullopt);
        EXPECT_EQ(game.endingSignal(), SIGKILL);
        return logged;
    }

    std::vector<std::string> log(const std::string& name) const {
        return logLines(folder() + name);
    }

private:
    std::map<std::string, std::string> environment() const {
        return {{"APPDATA", home}, {"DISPLAY", x.display()}};
    }

    XServer x;
    TempFolder ownHome;
    std::string home;
};

std::string safeModeWarning(const Machine& machine,
                            const std::string& renderer = "Direct3D-shaped") {
    return "Warning, safe mode: debugFlag3=1 in " + machine.settingsFile() +
           " says an earlier start did not finish setting up the screen (or it was set by hand),"
           " so this start uses the " +
           renderer +
           " renderer in a window. Set debugFlag3=0 there, with the game closed, to go back.";
}

TEST(SettingsFileTest, AFreshStartWritesTheTwentyDefaultLines) {
    Machine machine;
    EXPECT_EQ(machine.playAndClose(), std::optional<int>(0));
    const std::vector<std::string> lines = fileLines(machine.settingsFile());
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 18), defaultLines);
    std::smatch guid;
    ASSERT_TRUE(std::regex_match(lines[18], guid, std::regex("guid=(\\d+)"))) << lines[18];
    EXPECT_LT(std::stoi(guid[1]), 32768);
    EXPECT_EQ(lines[19], "yieldCPU=1");
    EXPECT_EQ(readFile(machine.settingsFile()).back(), '\n');
}

// A link to a device in the settings file's place must not lend the save its mode.
TEST(SettingsFileTest, ASettingsFileLinkedToADeviceIsSavedAsAPrivateRegularFile) {
    Machine machine;
    std::filesystem::create_symlink("/dev/zero", machine.settingsFile());
    const mode_t umaskBefore = umask(022);
    const std::optional<int> exitCode = machine.playAndClose();
    umask(umaskBefore);
    EXPECT_EQ(exitCode, std::optional<int>(0));
    const auto status = std::filesystem::symlink_status(machine.settingsFile());
    EXPECT_EQ(status.type(), std::filesystem::file_type::regular);
    EXPECT_EQ(status.permissions(), std::filesystem::perms(0644));
    EXPECT_EQ(fileLines(machine.settingsFile()).size(), 20u);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
}

TEST(SettingsFileTest, ADamagedFileKeepsEveryFieldThatDoesNotParse) {
    Machine machine("mute=yes sfxVolume=0.25 musicVolume=\r\n"
                    "screenWidth=99999999999 screenHeight=tall colorDepth=32bits\n"
                    "fullscreen=0 particleEffects=2 averageFps=0 yieldCPU=7\n"
                    "guid=4242 stray words \"and quotes\n");
    EXPECT_EQ(machine.playAndClose(), std::optional<int>(0));
    const std::vector<std::string> lines = fileLines(machine.settingsFile());
    const std::vector<std::string> expected{"mute=0",
                                            "sfxVolume=0.25",
                                            "musicVolume=1",
                                            "screenWidth=640",
                                            "screenHeight=480",
                                            "colorDepth=32",
                                            "fullscreen=0",
                                            "fpsDisplay=0",
                                            "averageFps=0",
                                            "particleEffects=1",
                                            "debugFlag1=0",
                                            "debugFlag2=0",
                                            "debugFlag3=0",
                                            "contentLogging=0",
                                            "disableQuestionaire=1",
                                            "disableUpdater=1",
                                            "shouldCache=1",
                                            "shouldCacheBigStuff=1",
                                            "guid=4242",
                                            "yieldCPU=1"};
    EXPECT_EQ(lines, expected);
}

// One game run per test: under a full parallel run a start takes several times as long, and
// two runs in one test could outlast its time limit.
TEST(SettingsFileTest, TheStartUpGuardIsClearAfterANormalEnd) {
    // A clean start arms the guard only while the platform is set up.
    Machine clean;
    EXPECT_EQ(clean.playAndClose(), std::optional<int>(0));
    const auto lines = fileLines(clean.settingsFile());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "debugFlag3=0"), lines.end());
    const auto log = clean.log("log.txt");
    EXPECT_NE(std::find(log.begin(), log.end(), "Loaded settings. 0, 0, 0"), log.end());
    const std::string errors = readFile(clean.folder() + "errors.txt");
    EXPECT_EQ(errors.find("safe mode"), std::string::npos) << errors;
}

// Emptying the old logs at start frees the blocks the armed guard and the new logs then take;
// the save that clears the guard finds no room, and the exit save neither. Once the player
// makes room, the next start must be an ordinary one.
TEST(SettingsFileTest, AFullDiskNeverLeavesTheNextStartInSafeMode) {
    SmallFileSystem disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    Machine machine("fullscreen=0\n", disk.path());
    writeFile(machine.folder() + "log.txt", std::string(3000, 'l') + "\n");
    writeFile(machine.folder() + "errors.txt", std::string(3000, 'e') + "\n");
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(machine.playAndClose(), std::optional<int>(0));
    const auto full = fileLines(machine.settingsFile());
    EXPECT_NE(std::find(full.begin(), full.end(), "debugFlag3=0"), full.end())
        << readFile(machine.settingsFile()) << readFile(machine.folder() + "errors.txt");

    disk.makeRoom();
    EXPECT_EQ(machine.playAndClose(), std::optional<int>(0));
    const auto log = machine.log("log.txt");
    EXPECT_NE(std::find(log.begin(), log.end(), "Trying to load OpenGL renderer."), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "Trying to load D3D renderer."), log.end());
    const auto lines = fileLines(machine.settingsFile());
    for (const char* line : {"debugFlag3=0", "fullscreen=0"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST(SettingsFileTest, TheStartUpGuardIsKeptAfterACrashedStart) {
    // A file left with the guard set by a start that died comes up in safe mode and keeps it.
    Machine crashed("debugFlag3=1\n");
    EXPECT_EQ(crashed.playAndClose(), std::optional<int>(0));
    const auto lines = fileLines(crashed.settingsFile());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "debugFlag3=1"), lines.end());
    const auto log = crashed.log("log.txt");
    EXPECT_NE(std::find(log.begin(), log.end(), "Loaded settings. 0, 0, 1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Trying to load D3D renderer."), log.end());
    // The player learns why the game looks different, and how to go back.
    const auto errors = crashed.log("errors.txt");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), safeModeWarning(crashed)), 1)
        << readFile(crashed.folder() + "errors.txt");
}

TEST(SettingsFileTest, ASafeModeStartOnTheSoftwareRendererSaysSo) {
    Machine crashed("debugFlag1=1\ndebugFlag3=1\n");
    EXPECT_EQ(crashed.playAndClose(), std::optional<int>(0));
    const auto errors = crashed.log("errors.txt");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), safeModeWarning(crashed, "software")), 1)
        << readFile(crashed.folder() + "errors.txt");
}

TEST(SettingsFileTest, AStartKilledWhileSettingUpTheScreenLeavesTheGuardSet) {
    Machine machine("fullscreen=0\nmusicVolume=0.5\n");
    ASSERT_TRUE(machine.killOnceLogged("Trying to load OpenGL renderer."));
    const auto lines = fileLines(machine.settingsFile());
    for (const char* line : {"debugFlag3=1", "fullscreen=0", "musicVolume=0.5"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
            << line << " in\n"
            << readFile(machine.settingsFile());
}

// A depth no renderer can set up no longer fails the start: it is put back to the default
// before the screen is set up, said once, and saved.
TEST(SettingsFileTest, AColourDepthNoRendererCanUseIsPutBackAndTheGameStarts) {
    Machine machine("debugFlag1=1\ncolorDepth=13\n");
    EXPECT_EQ(machine.playAndClose(), std::optional<int>(0));

    const std::vector<std::string> errors = machine.log("errors.txt");
    const auto count = [&](const std::string& start) {
        return std::count_if(errors.begin(), errors.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("Unable to "), 0) << readFile(machine.folder() + "errors.txt");
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& line) {
                                return line.find("colorDepth") != std::string::npos;
                            }),
              1)
        << readFile(machine.folder() + "errors.txt");
    const auto lines = fileLines(machine.settingsFile());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "colorDepth=32"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "colorDepth=13"), lines.end());
}

} // namespace
