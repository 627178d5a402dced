// Ctrl+C, `kill` and a closed terminal end the game as its close button does.
#include "support/game_process.hpp"
#include "support/game_renderers.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace {

using namespace std::chrono_literals;

struct Signal {
    const char* name;
    int number;
};

const Signal signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

// When the signal comes: the log line that shows the game got there.
struct Moment {
    const char* name;
    const char* logLine;
};

const Moment moments[] = {{"WhileLoading", "Loaded successfully."},
                          {"OnTheTitleScreen", "endian machine"}};

using Case = std::tuple<GameRenderer, Signal, Moment>;

void PrintTo(const Signal& signal, std::ostream* out) {
    *out << signal.name;
}
void PrintTo(const Moment& moment, std::ostream* out) {
    *out << moment.name;
}

class QuitSignalTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuitSignalTest, EndsTheGameCleanlyWithTheSettingsSaved) {
    const auto& [renderer, signal, moment] = GetParam();
    XServer x;
    TempFolder home;
    const std::string folder = home / "Quorbel/";
    std::filesystem::create_directories(folder);
    writeFile(folder + "settings.txt",
              std::string("fullscreen=0\nsfxVolume=0.5\n") + renderer.settingsLine);

    GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", x.display()}});
    ASSERT_TRUE(waitForFileText(folder + "log.txt", moment.logLine, 60s));
    // The start has written the file already: only the exit path can write it again.
    if (std::string(moment.logLine) == "endian machine")
        std::filesystem::remove(folder + "settings.txt");
    game.signal(signal.number);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0))
        << "ended by signal " << game.endingSignal();

    const auto lines = logLines(folder + "log.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
    const auto saved = fileLines(folder + "settings.txt");
    EXPECT_NE(std::find(saved.begin(), saved.end(), "sfxVolume=0.5"), saved.end());
    // The start-up guard is cleared again, or kept where the file had it.
    EXPECT_NE(std::find(saved.begin(), saved.end(), renderer.guardLine()), saved.end());
}

INSTANTIATE_TEST_SUITE_P(EachRendererSignalAndMoment, QuitSignalTest,
                         ::testing::Combine(::testing::ValuesIn(gameRenderers),
                                            ::testing::ValuesIn(signals),
                                            ::testing::ValuesIn(moments)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name + "_" +
                                    std::get<2>(info.param).name;
                         });

// A dropped X connection or a pipe whose reader has gone raises SIGPIPE: the write fails and
// the game answers it, never ended by the signal.
TEST(BrokenPipeTest, ASigpipeLeavesTheGamePlaying) {
    XServer x;
    TempFolder home;
    const std::string folder = home / "Quorbel/";
    std::filesystem::create_directories(folder);
    writeFile(folder + "settings.txt", "fullscreen=0\n");
    GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", x.display()}});
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForFileText(folder + "log.txt", "endian machine", 60s));
    game.signal(SIGPIPE);
    // Still playing: it shows its next page and closes as a player closes it.
    EXPECT_TRUE(waitForFileText(folder + "log.txt", "Page: gui/newprofile", 60s));
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0))
        << "ended by signal " << game.endingSignal();
    const auto lines = logLines(folder + "log.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
}

} // namespace
