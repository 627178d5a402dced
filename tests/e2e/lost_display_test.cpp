// A game whose X server goes away ends by itself, says why, keeps what a close
// keeps and lets the next start in: a session that logs out with the game open, a remote
// display that drops.
#include "core/profile.hpp"
#include "support/first_player.hpp"
#include "support/folder_listing.hpp"
#include "support/game_process.hpp"
#include "support/game_renderers.hpp"
#include "support/page_clicks.hpp"
#include "support/page_layout.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>

// Named apart: the test files share compile units.
namespace lost_display {

using namespace std::chrono_literals;

constexpr auto pageLimit = 60s;
constexpr auto endLimit = 90s;

// What the game left in the folder's settings.txt holds each of the lines.
void expectSettingsLines(const std::string& folder, std::initializer_list<const char*> lines) {
    const auto settings = fileLines(folder + "settings.txt");
    for (const char* line : lines)
        EXPECT_NE(std::find(settings.begin(), settings.end(), line), settings.end())
            << line << " in\n"
            << readFile(folder + "settings.txt");
}

class LostDisplayTest : public ::testing::TestWithParam<GameRenderer> {};

TEST_P(LostDisplayTest, EndsTheGameWithItsOptionsSavedAndTheNextStartPlays) {
    ASSERT_TRUE(PlayerHands::available()) << "xdotool is missing: scripts/install-deps "
                                             "installs it";
    const GameRenderer& renderer = GetParam();
    TempFolder home;
    const std::string folder = home / "Quorbel/";
    std::filesystem::create_directories(folder);
    writeFile(folder + "settings.txt", std::string("fullscreen=0\n") + renderer.settingsLine);

    auto x = std::make_unique<XServer>();
    const std::string display = x->display();
    FirstPlayerGame game(QUORBEL_BINARY, {{"APPDATA", home.path()}, {"DISPLAY", display}},
                         home / "stderr.txt");
    ASSERT_TRUE(game.makePlayer("Tester"));
    PlayerHands& hands = game.hands();
    LogFollower log(folder + "log.txt");
    ASSERT_TRUE(clickThrough(hands, log, "gui/entry", "Play", "gui/main"));
    ASSERT_TRUE(clickThrough(hands, log, "gui/main", "Options", "gui/options"));
    // "No sound" changes the player's profile and "Full screen" the settings; only a close
    // writes either. A box shows its tick once its action has run, and "Sparkles and smoke",
    // on for a new player, shows how a ticked box looks away from the pointer, which the hover
    // alone never matches.
    const PageLayout options = PageLayout::ofGamePage("gui/options");
    const PageLayout::Element* ticked = options.find("releaseAction", "toggleParticles");
    ASSERT_TRUE(ticked);
    const std::vector<std::uint32_t> tickedLook =
        hands.settledLook(options.faceOf(*ticked), pageLimit);
    ASSERT_FALSE(tickedLook.empty());
    for (const char* action : {"toggleMute", "toggleFullscreen"}) {
        SCOPED_TRACE(action);
        const PageLayout::Element* box = options.find("releaseAction", action);
        ASSERT_TRUE(box);
        const WindowBox face = options.faceOf(*box);
        ASSERT_NE(hands.settledLook(face, pageLimit), tickedLook) << "the box starts unticked";
        ASSERT_TRUE(clickUntilLook(hands, *options.middleOf(box), face, tickedLook, true));
    }

    x->stop();
    // Even when the display's end finds the game held inside a frame; the limit guards against
    // a game that never ends, and leaves a busy disk time for the saves.
    EXPECT_EQ(game.process().waitForExit(endLimit), std::optional<int>(1))
        << "ended by signal " << game.process().endingSignal();

    const std::string line = "Error: the X display \"" + display +
                             "\" went away (its X server ended or dropped the game); saving "
                             "and ending.";
    const auto errors = logLines(folder + "errors.txt");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), line), 1) << readFile(folder + "errors.txt");
    // And on the terminal it was started from.
    const auto terminal = fileLines(home / "stderr.txt");
    EXPECT_EQ(std::count(terminal.begin(), terminal.end(), line), 1)
        << readFile(home / "stderr.txt");
    // A disk stalled past the end's limits cuts the saves short, as the README says: what the
    // line names keeps what was saved before, and only that.
    const auto cut = std::find_if(errors.begin(), errors.end(), [](const std::string& error) {
        return error.rfind("Error: the game ended before ", 0) == 0;
    });
    const std::string named = cut == errors.end() ? "" : *cut;
    const auto names = [&named](const char* what) { return named.find(what) != std::string::npos; };
    if (named.empty()) {
        const auto lines = logLines(folder + "log.txt");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Quorbel shutdown.");
        // Every save whole: no temporary of a safe replacement left beside the files.
        EXPECT_EQ(folderEntries(folder),
                  (std::vector<std::string>{"errors.txt", "log.txt", "profiles", "quorbel.lock",
                                            "settings.txt"}));
        EXPECT_EQ(folderEntries(folder + "profiles"),
                  (std::vector<std::string>{"Tester", "Tester.prefs"}));
    } else {
        std::cout << "The end was cut short: " << named << "\n";
    }
    const auto settings = fileLines(folder + "settings.txt");
    EXPECT_EQ(std::find(settings.begin(), settings.end(), "fullscreen=1") != settings.end(),
              !names("the settings"))
        << readFile(folder + "settings.txt");
    if (!names("the settings"))
        expectSettingsLines(folder, {renderer.guardLine().c_str()});
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    Profile profile;
    ASSERT_TRUE(profile.load(folder + "profiles/Tester"));
    EXPECT_EQ(profile.mute, !names("the player's options"))
        << "the option changed before the display went away";

    // The folder is free again: the next start plays.
    XServer next;
    GameProcess again(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", next.display()}},
                      home / "stderr.txt");
    const unsigned long window = findWindow(next.display(), "Quorbel", pageLimit);
    ASSERT_NE(window, 0u) << readFile(home / "stderr.txt");
    ASSERT_TRUE(waitForFileText(folder + "log.txt", "endian machine", pageLimit));
    closeWindow(next.display(), window);
    EXPECT_EQ(again.waitForExit(pageLimit), std::optional<int>(0));
}

// A start in safe mode asks for a window whatever the settings say; they keep the player's
// full screen for the start after it, even when the display goes away during the loading.
TEST(LostDisplayDuringLoadingTest, KeepsTheFullScreenChoiceOfASafeModeStart) {
    TempFolder home;
    const std::string folder = home / "Quorbel/";
    std::filesystem::create_directories(folder);
    writeFile(folder + "settings.txt", "fullscreen=1\ndebugFlag3=1\n");
    auto x = std::make_unique<XServer>();
    GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", x->display()}},
                     home / "stderr.txt");
    ASSERT_TRUE(waitForFileText(folder + "log.txt", "Loading loading screen graphics.", pageLimit))
        << readFile(home / "stderr.txt");
    x->stop();
    EXPECT_EQ(game.waitForExit(endLimit), std::optional<int>(1))
        << "ended by signal " << game.endingSignal();
    EXPECT_NE(readFile(folder + "errors.txt").find("went away"), std::string::npos)
        << readFile(folder + "errors.txt");
    expectSettingsLines(folder, {"fullscreen=1", "debugFlag3=1"});
}

INSTANTIATE_TEST_SUITE_P(EachRenderer, LostDisplayTest, ::testing::ValuesIn(gameRenderers),
                         gameRendererName);

} // namespace lost_display
