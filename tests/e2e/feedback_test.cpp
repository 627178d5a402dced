#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The game and a stand-in "Feedback" in a folder of their own, where the game looks for it.
class FeedbackAtExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::copy_file(QUORBEL_BINARY, game);
        std::filesystem::copy_file(QUORBEL_FAKE_FEEDBACK, folder / "bin/Feedback");
        std::filesystem::create_directories(folder / "Quorbel");
    }

    // Starts the game, closes its window as a player would and waits for it to end.
    void playAndQuit() {
        GameProcess process(game, {},
                            {{"APPDATA", folder.path()},
                             {"DISPLAY", x.display()},
                             {"QUORBEL_FEEDBACK_CAPTURE", capture}});
        const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
        ASSERT_NE(window, 0u) << "no game window";
        closeWindow(x.display(), window);
        EXPECT_EQ(process.waitForExit(60s), std::optional<int>(0));
    }

    XServer x;
    TempFolder folder;
    const std::string game = folder / "bin/quorbel";
    const std::string capture = folder / "capture";
};

TEST_F(FeedbackAtExitTest, NothingIsStartedWhileFeedbackIsDisabled) {
    playAndQuit();
    // A program started at exit would have written its capture by now.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(capture));
    EXPECT_FALSE(std::filesystem::exists(capture + ".fds"));
}

TEST_F(FeedbackAtExitTest, TheProgramGetsTheGuidAndGameTimeRecordsAndAZeroByte) {
    // Every setting but the last: a game that reads and saves its settings writes it back.
    writeFile(folder / "Quorbel/settings.txt",
              "mute=0\nsfxVolume=1\nmusicVolume=1\nscreenWidth=640\nscreenHeight=480\n"
              "colorDepth=32\nfullscreen=0\nfpsDisplay=0\naverageFps=1\nparticleEffects=1\n"
              "debugFlag1=0\ndebugFlag2=0\ndebugFlag3=0\ncontentLogging=0\n"
              "disableQuestionaire=0\ndisableUpdater=1\nshouldCache=1\nshouldCacheBigStuff=1\n"
              "guid=1234\n");
    playAndQuit();

    ASSERT_TRUE(waitForFileText(capture, "Game Time", 20s));
    const std::string text = readFile(capture);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\0');
    EXPECT_TRUE(std::regex_match(text.substr(0, text.size() - 1),
                                 std::regex("\"Computer GUID\"\\{\"1234\"\\}\n"
                                            "\"Game Time\"\\{\"[0-9]+\"\\}\n")))
        << text;
}

} // namespace
