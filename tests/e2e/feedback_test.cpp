#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// The programs among this process's children other than X servers, each waited for: once this
// process is their subreaper, what the game started and left behind, running or ended.
std::vector<std::string> programsLeftBehind() {
    std::vector<std::string> left;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(thread.path() / "children");
        for (pid_t pid = 0; children >> pid;) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == "Xvfb")
                continue;
            left.push_back(name);
            waitpid(pid, nullptr, 0);
        }
    }
    return left;
}

TEST_F(FeedbackAtExitTest, NothingIsStartedWhileFeedbackIsDisabled) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    playAndQuit();
    EXPECT_EQ(programsLeftBehind(), std::vector<std::string>{});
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
