// Whole levels played by script through the play harness, under each renderer. Each win keeps
// its score screen, as the player sees it, in build/review/.
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Each case is a renderer, a script name and the result the harness must report.
class PlayHarnessTest
    : public ::testing::TestWithParam<std::tuple<const char*, const char*, const char*>> {};

TEST_P(PlayHarnessTest, AScriptedLevelEndsWithItsResult) {
    // The C strings are copied to std::string for the comparisons and concatenations below.
    const auto& [rendererName, scriptName, expectedResult] = GetParam();
    const std::string renderer = rendererName;
    const std::string script = scriptName;
    const std::string expected = expectedResult;
    XServer x;
    TempFolder home;
    std::vector<std::string> arguments = {"--renderer", renderer,    "--script",
                                          script,       "--results", home / "results.txt"};
    // Only winning runs save a picture, one per renderer, under the review folder.
    if (script == "win") {
        std::filesystem::create_directories(QUORBEL_REVIEW_DIR);
        arguments.push_back("--picture");
        arguments.push_back(std::string(QUORBEL_REVIEW_DIR) + "/score_screen_" + renderer + ".png");
    }
    // The level to play comes last, after the options.
    arguments.push_back("levels/1/01");
    GameProcess harness(QUORBEL_PLAY_HARNESS, arguments,
                        {{"APPDATA", home.path()}, {"DISPLAY", x.display()}});
    // Both win and lose scripts must end the harness with exit code 0; the outcome is read from
    // the results file instead.
    ASSERT_EQ(harness.waitForExit(90s), std::optional<int>(0));
    // The results file holds exactly one line, such as "result -1" for a lose script.
    EXPECT_EQ(fileLines(home / "results.txt"), std::vector<std::string>{"result " + expected});
}

// Six cases: every renderer with both the win and the lose script.
INSTANTIATE_TEST_SUITE_P(Renderers, PlayHarnessTest,
                         ::testing::Values(std::make_tuple("software", "win", "0"),
                                           std::make_tuple("software", "lose", "-1"),
                                           std::make_tuple("direct3d", "win", "0"),
                                           std::make_tuple("direct3d", "lose", "-1"),
                                           std::make_tuple("opengl", "win", "0"),
                                           std::make_tuple("opengl", "lose", "-1")),
                         [](const auto& info) {
                             // Test names join renderer and script, as in "opengl_lose".
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param);
                         });

} // namespace
