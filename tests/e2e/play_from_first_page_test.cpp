// A new player's first game on the real binary, as a player would play it: a profile made on
// the first page, a level picked from its set and won, the stars found in the profile file,
// and the game closed through its window. Every page shown is kept as a picture in
// build/review/pages/.
#include "core/profile.hpp"
#include "support/first_player.hpp"
#include "support/game_process.hpp"
#include "support/page_clicks.hpp"
#include "support/page_layout.hpp"
#include "support/player_hands.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string playerName = "Tester";
// Generous for a loaded two-core machine; when things work a page shows within a second.
constexpr auto pageLimit = 30s;

// The log lines that tell of a page or an action that went wrong.
bool pageOrActionWarning(const std::string& line) {
    for (const char* mark : {"Warning", "smartParse:", "not found"}) {
        if (line.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

class PlayFromFirstPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlayerHands::available()) << "xdotool is missing: scripts/install-deps "
                                                 "installs it";
        std::filesystem::create_directories(home / "Quorbel");
        // A window the test can see and drive, whatever the machine's display.
        writeFile(home / "Quorbel/settings.txt", "fullscreen=0\n");
        std::filesystem::create_directories(reviewFolder);
        game = std::make_unique<FirstPlayerGame>(
            QUORBEL_BINARY,
            std::map<std::string, std::string>{{"APPDATA", home.path()}, {"DISPLAY", x.display()}});
        ASSERT_TRUE(game->showWindow());
        window = game->window();
        hands = &game->hands();
    }

    std::string logPath() const { return home / "Quorbel/log.txt"; }
    std::string profilePath() const { return home / ("Quorbel/profiles/" + playerName); }

    // Waits for the page's own mark in the log (its OnLoad runs once it is live) and keeps a
    // picture of it.
    ::testing::AssertionResult reach(const std::string& page) {
        if (!log.waitFor("Page: " + page, pageLimit))
            return ::testing::AssertionFailure() << page << " did not show; the log:\n"
                                                 << log.text();
        picture(page.substr(page.find('/') + 1));
        return ::testing::AssertionSuccess();
    }

    void picture(const std::string& name) {
        EXPECT_TRUE(saveWindowPicture(x.display(), window, reviewFolder + name + ".png")) << name;
    }

    ::testing::AssertionResult clickToPage(const std::optional<WindowSpot>& spot,
                                           const std::string& what, const std::string& page,
                                           bool twice = false) {
        const ::testing::AssertionResult clicked =
            clickUntilLogged(*hands, log, spot, what, "Page: " + page, twice);
        if (clicked)
            picture(page.substr(page.find('/') + 1));
        return clicked;
    }

    // The box whose onCheck runs the set's Logic; null when the page has none.
    static const PageLayout::Element* tabOf(const PageLayout& page, const std::string& set) {
        const PageLayout::Element* logic = page.find("levelSet", set);
        if (!logic)
            return nullptr;
        const auto name = logic->attributes.find("name");
        return name == logic->attributes.end() ? nullptr : page.find("onCheck", name->second);
    }

    XServer x;
    TempFolder home;
    const std::string reviewFolder = std::string(QUORBEL_REVIEW_DIR) + "/pages/";
    std::unique_ptr<FirstPlayerGame> game;
    unsigned long window = 0;
    PlayerHands* hands = nullptr;
    LogFollower log{home / "Quorbel/log.txt"};
};

TEST_F(PlayFromFirstPageTest, ANewPlayerWinsTheFirstLevelAndKeepsItsStars) {
    // No profile yet: the first page sends the player to make one.
    ASSERT_TRUE(reach("gui/entry"));
    ASSERT_TRUE(reach("gui/newprofile"));
    ASSERT_TRUE(game->makePlayer(playerName));
    const std::string madeProfile = readFile(profilePath());

    ASSERT_TRUE(clickToPage(PageLayout::ofGamePage("gui/entry").middleOf("text", "Play"), "Play",
                            "gui/main"));
    ASSERT_TRUE(clickToPage(PageLayout::ofGamePage("gui/main").middleOf("text", "Levels"), "Levels",
                            "gui/levels"));

    // The second set's tab and back to the first, whose first level is then played. The first
    // tab, checked as the page opens, tells when each click was taken.
    const PageLayout levels = PageLayout::ofGamePage("gui/levels");
    const PageLayout::Element* firstTab = tabOf(levels, "levels/set1");
    const PageLayout::Element* secondTab = tabOf(levels, "levels/set2");
    ASSERT_TRUE(firstTab && secondTab) << "no set tabs on gui/levels";
    const std::vector<std::uint32_t> firstChecked =
        hands->settledLook(levels.faceOf(*firstTab), pageLimit);
    ASSERT_FALSE(firstChecked.empty());
    const WindowBox firstFace = levels.faceOf(*firstTab);
    ASSERT_TRUE(
        clickUntilLook(*hands, *levels.middleOf(secondTab), firstFace, firstChecked, false));
    ASSERT_TRUE(clickUntilLook(*hands, *levels.middleOf(firstTab), firstFace, firstChecked, true));
    ASSERT_TRUE(
        clickToPage(levels.listRow("LevelSelector", 0), "Level 1-1", "gui/quickhelp", true));

    ASSERT_TRUE(clickUntilLogged(*hands, log,
                                 PageLayout::ofGamePage("gui/quickhelp").middleOf("text", "Play"),
                                 "Play on the quick help", "Loading level from datafile."));

    // Shots at the middle of the board win the first level: a red ball pops the red outer ring,
    // then a blue one the blue ring. Each shot aims a little beside the last, so a ball of the
    // wrong colour sticks in a new place and never walls the way in along a single line.
    const int besideTheMiddle[] = {0, -36, 36, -18, 18, -54, 54};
    const auto giveUp = std::chrono::steady_clock::now() + 100s;
    bool won = false;
    for (int shot = 0; !won && std::chrono::steady_clock::now() < giveUp; ++shot) {
        hands->click({320 + besideTheMiddle[shot % std::size(besideTheMiddle)], 240});
        won = log.waitFor("Level 1 complete.", 0s);
    }
    ASSERT_TRUE(won) << "the first level was not won; the log:\n" << log.text();
    picture("score");

    // The score screen is left with clicks: the tally first, then the screen itself.
    bool saved = false;
    for (int attempt = 0; attempt < 10 && !saved; ++attempt) {
        hands->click({320, 240});
        saved = waitUntil([&] { return readFile(profilePath()) != madeProfile; }, 3s);
    }
    ASSERT_TRUE(saved) << "the profile file was not rewritten";

    closeWindow(x.display(), window);
    EXPECT_EQ(game->process().waitForExit(60s), std::optional<int>(0));
    const auto lines = logLines(logPath());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
    for (const std::string& line : lines)
        EXPECT_FALSE(pageOrActionWarning(line)) << line;

    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    Profile profile;
    ASSERT_TRUE(profile.load(profilePath()));
    EXPECT_EQ(profile.name, playerName);
    ASSERT_TRUE(profile.hasLevel(1)) << "level 1 has no record";
    // Won within a third of its 120 seconds: completed, half time and third time.
    for (int star = 1; star <= 3; ++star)
        EXPECT_TRUE(profile.hasStar(star, 1)) << "star " << star;
    EXPECT_GT(profile.highscore(1), 440);
}

} // namespace
