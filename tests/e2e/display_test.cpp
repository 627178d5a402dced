// What a player sees on a display the game cannot fully use: none at all, or one without OpenGL.
#include "support/dropping_display.hpp"
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

TEST(DisplayTest, WithoutADisplayTheTerminalSaysWhichOneFailedAndNoSettingsAreWritten) {
    struct Case {
        const char* display;
        const char* line;
    };
    // Nothing listens on display 999: the X server refuses.
    const Case cases[] = {{"", "No display: $DISPLAY is not set."},
                          {":999", "Unable to open the X display \":999\"."}};
    const std::filesystem::path testFolder = std::filesystem::current_path();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.display);
        TempFolder home;
        // A start that never read the settings has no path for them but the current folder's.
        std::filesystem::current_path(home.path());
        GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", test.display}},
                         home / "stderr.txt");
        EXPECT_EQ(game.waitForExit(60s), std::optional<int>(1));
        std::filesystem::current_path(testFolder);
        const auto terminal = logLines(home / "stderr.txt");
        const auto at = std::find(terminal.begin(), terminal.end(), "Unable to init Allegro.");
        ASSERT_NE(at, terminal.end()) << readFile(home / "stderr.txt");
        ASSERT_NE(at + 1, terminal.end());
        EXPECT_EQ(at[1], test.line);
        EXPECT_EQ(std::count(terminal.begin(), terminal.end(), "Unable to init Allegro."), 1)
            << "said once";
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"stderr.txt"})
            << "nothing written but the terminal";
    }
}

// A display that drops the game's first connection, as an X server starting over does, lets
// the second through; one that drops both is named with what happened.
TEST(DisplayTest, ADroppedConnectionIsTriedOnceMoreAndTwoAreReported) {
    for (const int drops : {1, 2}) {
        SCOPED_TRACE(testing::Message() << drops << " dropped");
        XServer x;
        DroppingDisplay dropping(x.display(), drops);
        TempFolder home;
        const std::string folder = home / "Quorbel/";
        std::filesystem::create_directories(folder);
        writeFile(folder + "settings.txt", "fullscreen=0\ndebugFlag1=1\n");
        GameProcess game(QUORBEL_BINARY, {},
                         {{"APPDATA", home.path()}, {"DISPLAY", dropping.display()}},
                         home / "stderr.txt");
        ASSERT_TRUE(dropping.waitUntilDone(60s));
        if (drops == 2) {
            EXPECT_EQ(game.waitForExit(60s), std::optional<int>(1));
            const auto terminal = logLines(home / "stderr.txt");
            const auto at = std::find(terminal.begin(), terminal.end(), "Unable to init Allegro.");
            ASSERT_NE(at, terminal.end()) << readFile(home / "stderr.txt");
            ASSERT_NE(at + 1, terminal.end());
            EXPECT_EQ(at[1], "The X display \"" + dropping.display() +
                                 "\" dropped the game's connection twice but answers now: its X "
                                 "server was busy or starting over.");
            continue;
        }
        const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
        ASSERT_NE(window, 0u) << readFile(home / "stderr.txt");
        ASSERT_TRUE(waitForFileText(folder + "log.txt", "endian machine", 60s));
        closeWindow(x.display(), window);
        EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));
        // Before the game opens its folder, warnings go to the terminal.
        const std::string terminal = readFile(home / "stderr.txt");
        EXPECT_NE(terminal.find("Warning: the X display \"" + dropping.display() +
                                "\" dropped the first connection; the second try got through."),
                  std::string::npos)
            << terminal;
    }
}

TEST(DisplayTest, AServerWithoutOpenGLStartsTheGameOnTheSoftwareRenderer) {
    XServer x({"-extension", "GLX"});
    TempFolder home;
    const std::string folder = home / "Quorbel/";
    std::filesystem::create_directories(folder);
    writeFile(folder + "settings.txt", "fullscreen=0\n");
    // No sound device either: the set-up tried twice still says so once.
    writeFile(home / "alsa.conf", "");
    GameProcess game(QUORBEL_BINARY, {},
                     {{"APPDATA", home.path()},
                      {"DISPLAY", x.display()},
                      {"ALSA_CONFIG_PATH", home / "alsa.conf"}});
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u) << readFile(folder + "errors.txt");
    ASSERT_TRUE(waitForFileText(folder + "log.txt", "endian machine", 60s));
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));

    const auto errors = logLines(folder + "errors.txt");
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "Warning: Unable to set up OpenGL, using the software renderer."),
              1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "Warning: no sound device; playing without sound."),
              1)
        << readFile(folder + "errors.txt");
    // The player's choice stays for a machine where OpenGL works.
    const auto saved = fileLines(folder + "settings.txt");
    for (const char* line : {"debugFlag1=0", "debugFlag3=0", "fullscreen=0"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), line), saved.end()) << line;
}

} // namespace
