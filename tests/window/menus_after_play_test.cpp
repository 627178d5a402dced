// The game's own pages driven as a player goes through them: sign in, pick levels, win them
// (the game itself is a scripted result), switch sets, rename; the pages the player comes back
// to must tell what happened meanwhile.
#include "core/profile.hpp"
#include "screens/gui_manager.hpp"
#include "gui/state_factories.hpp"
#include "support/fake_clock.hpp"
#include "support/file_size_limit.hpp"
#include "support/game_pages_fixture.hpp"
#include "support/temp_folder.hpp"
#include "widgets/level_selector.hpp"
#include "widgets/profile_selector.hpp"
#include "widgets/thumbnail.hpp"
#include "widgets/widget_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// A level that ends at once, won with the next score of the script and three stars.
class ScriptedWin : public GuiState {
public:
    ScriptedWin(RestingClock& clock, int score) : clock(clock), score(score) {}
    void draw() override { clock.advance(25); }
    // Won on the level the menus started: the one the list has selected.
    LogicResult logic(StateRunner&) override {
        if (currentProfile && selectedLevel) {
            const std::uint16_t id = selectedLevel->settings.index;
            currentProfile->setHighscore(id, score);
            currentProfile->setStars(3, id);
        }
        return LogicResult::endLoop;
    }
    int result() override { return 0; }

    RestingClock& clock;
    int score;
};

class MenusAfterPlayTest : public GamePagesTest {
protected:
    void SetUp() override {
        GamePagesTest::SetUp();
        if (HasFatalFailure())
            return;

        // A player made earlier, who plays without the quick help in between.
        Profile player;
        player.name = "Tester";
        player.path = profileFilePath(player.name).value_or("");
        player.showQuickHelp = false;
        if (!password.empty()) {
            ASSERT_TRUE(player.setPassword(password));
        }
        ASSERT_TRUE(player.save(player.path));

        gameplayFactory() = [this](Circles*) -> std::unique_ptr<GuiState> {
            const int score = scores.empty() ? 0 : scores.front();
            if (!scores.empty())
                scores.pop_front();
            ++games;
            return std::make_unique<ScriptedWin>(clock, score);
        };
        menus = std::make_unique<GuiManager>();
        settle();
    }
    void TearDown() override {
        menus.reset();
        resetStateFactories();
        GamePagesTest::TearDown();
    }

    // Ticks until the menus rest with nothing under way.
    void settle() {
        for (int tick = 0; tick < 1000; ++tick) {
            const bool resting = menus->slideDirection == 0 && !menus->startGame &&
                                 menus->mainTint.r >= 1.0f && menus->gameFade <= 0.0f;
            if (resting && tick > 0)
                return;
            menus->logic(runner);
        }
        FAIL() << "the menus never came to rest";
    }

    Gui& page() { return *menus->currentPage(); }

    // A press and a release on the widget, as the page's input pass gives them, then the
    // actions that follow run until the menus rest again.
    void press(Widget* widget) {
        ASSERT_TRUE(widget);
        widget->doClick();
        widget->doRelease();
        settle();
    }
    void press(const std::string& key, const std::string& value) {
        SCOPED_TRACE(page().name + ": " + key + "=" + value);
        press(page().findWidget(key, value));
    }

    // The texts the page shows.
    std::set<std::string> texts() {
        std::set<std::string> shown;
        for (const auto& widget : page().widgets)
            if (widget->attributes.count("text"))
                shown.insert(widget->attributes.at("text"));
        return shown;
    }
    std::string special(const std::string& name) {
        Widget* widget = page().findWidget("special", name);
        return widget ? widget->attributes["text"] : "none";
    }

    Level& entry(std::uint16_t id) {
        for (auto* element : currentLevelSelector->elements) {
            auto* level = static_cast<Level*>(element);
            if (level->settings.index == id)
                return *level;
        }
        throw std::runtime_error("no level " + std::to_string(id) + " in the list");
    }

    // Signs in through the first page's list and Play.
    void toMainPage() {
        ASSERT_EQ(page().name, "gui/entry");
        auto* list = widgets::firstWidgetOf<widgets::ProfileSelector>(&page());
        ASSERT_TRUE(list && !list->elements.empty());
        static_cast<ProfileElement*>(list->elements.front())->select();
        press("text", "Play");
        ASSERT_EQ(page().name, "gui/main");
    }

    // Plays the selected level with the page's Play button; the level is won.
    void playSelected(int score) {
        scores.push_back(score);
        const int before = games;
        press("special", "player");
        EXPECT_EQ(games, before + 1) << "no level was played";
    }

    RestingClock clock;
    StateRunner runner;
    std::unique_ptr<GuiManager> menus;
    std::deque<int> scores;
    int games = 0;
    // The player's sign-in password; none by default.
    std::string password;
};

TEST_F(MenusAfterPlayTest, PagesTheWinsAndTheRenameWentPastShowTheNewFacts) {
    toMainPage();
    EXPECT_TRUE(texts().count("Tester"));
    EXPECT_TRUE(texts().count("0"));

    press("guiname", "gui/levels");
    ASSERT_EQ(page().name, "gui/levels");
    ASSERT_TRUE(entry(1).select());
    playSelected(700);
    // The win moved the selection on; the next level is won too.
    ASSERT_EQ(selectedLevel, &entry(2));
    playSelected(500);

    // The level won first, chosen again: the machine's best is the player's own.
    ASSERT_TRUE(entry(1).select());
    EXPECT_EQ(special("personalHighscore"), "   700");
    EXPECT_EQ(special("localHighscore"), "   700");
    EXPECT_TRUE(entry(1).isLocalBest);

    press("text", "Back");
    ASSERT_EQ(page().name, "gui/main");
    const std::set<std::string> shown = texts();
    EXPECT_TRUE(shown.count("6")) << "three stars on each of two levels";
    EXPECT_TRUE(shown.count("1200")) << "the score shown is the player's total";
    EXPECT_FALSE(shown.count("700")) << "not the best single level";

    press("guiname", "gui/player");
    ASSERT_EQ(page().name, "gui/player");
    // The name typed into the field, which hands it to the button at every tick.
    Widget* field = page().findWidget("name", "newName");
    ASSERT_TRUE(field);
    field->attributes["value"] = "Renamed";
    press("name", "renameButton");
    ASSERT_EQ(currentProfile->name, "Renamed");
    press("text", "Back");
    ASSERT_EQ(page().name, "gui/main");
    EXPECT_TRUE(texts().count("Renamed"));
    EXPECT_FALSE(texts().count("Tester"));
}

TEST_F(MenusAfterPlayTest, AnotherSetLeavesNothingOfTheLastOneBehindPlay) {
    toMainPage();
    press("guiname", "gui/levels");
    ASSERT_EQ(page().name, "gui/levels");
    auto* thumbnail = widgets::firstWidgetOf<widgets::Thumbnail>(&page());
    Widget* play = page().findWidget("special", "player");
    ASSERT_TRUE(thumbnail && play);

    press("onCheck", "set2");
    // A new player's second set opens on its first level.
    ASSERT_TRUE(selectedLevel);
    EXPECT_EQ(selectedLevel->settings.index, 61);
    EXPECT_FALSE(play->attributes["level"].empty());

    press("onCheck", "set1");
    EXPECT_EQ(selectedLevel, nullptr);
    EXPECT_EQ(play->attributes["level"], "") << "Play would start a level of the other set";
    EXPECT_EQ(thumbnail->attributes["level"], "") << "the other set's board is still shown";
    EXPECT_EQ(special("personalHighscore"), "     0");
    EXPECT_EQ(special("localHighscore"), "     0");
    const int before = games;
    press(play);
    EXPECT_EQ(games, before) << "Play started a level with none chosen";
}

// Saves that fail, as the game's own pages tell them: the overlay after a level leads back to
// the list, and a rename the disk could not take is not called a taken name.
TEST_F(MenusAfterPlayTest, TheRealPagesTellAFailedSaveAndLeadBackOut) {
    toMainPage();
    press("guiname", "gui/levels");
    ASSERT_TRUE(entry(1).select());
    {
        FileSizeLimit full(8);
        playSelected(700);
    }
    ASSERT_TRUE(menus->instantScreen) << "the level's progress was not saved, and not told";
    ASSERT_EQ(page().name, "gui/notsaved");
    press("text", "OK");
    EXPECT_FALSE(menus->instantScreen) << "OK left the overlay open";
    EXPECT_EQ(page().name, "gui/levels");
    EXPECT_EQ(menus->pages.size(), 3u);
    EXPECT_FALSE(menus->quitting);

    press("text", "Back");
    press("guiname", "gui/player");
    ASSERT_EQ(page().name, "gui/player");
    const std::string before = readFile(currentProfile->path);
    Widget* field = page().findWidget("name", "newName");
    ASSERT_TRUE(field);
    field->attributes["value"] = "Renamed";
    {
        FileSizeLimit full(8);
        press("name", "renameButton");
    }
    Widget* message = page().findWidget("name", "message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->attributes["text"], "Your profile could not be saved.");
    EXPECT_EQ(currentProfile->name, "Tester");
    EXPECT_EQ(readFile(currentProfile->path), before);
}

class SignedInMenusTest : public MenusAfterPlayTest {
protected:
    SignedInMenusTest() { password = "secret"; }
};

// The sign-in page gives way to the main menu: Back goes to the page that asked who is
// playing, and nothing typed stays behind on any page.
TEST_F(SignedInMenusTest, BackAfterSigningInReturnsToTheFirstPageWithNothingTyped) {
    auto* list = widgets::firstWidgetOf<widgets::ProfileSelector>(&page());
    ASSERT_TRUE(list && !list->elements.empty());
    static_cast<ProfileElement*>(list->elements.front())->select();
    press("text", "Play");
    ASSERT_EQ(page().name, "gui/login");
    Widget* field = page().findWidget("name", "password");
    ASSERT_TRUE(field);
    field->attributes["value"] = password;
    press("name", "okButton");
    ASSERT_EQ(page().name, "gui/main");
    EXPECT_EQ(menus->pages.size(), 2u) << "the sign-in page stayed under the main menu";

    press("text", "Back");
    for (const auto& stacked : menus->pages)
        if (Widget* typed = stacked->findWidget("special", "password")) {
            ADD_FAILURE() << stacked->name << " still holds a password field with \""
                          << typed->attributes["value"] << "\"";
        }
    ASSERT_EQ(page().name, "gui/entry");
    EXPECT_EQ(menus->pages.size(), 1u);
    EXPECT_FALSE(menus->quitting);

    // Play again asks again, on an empty field.
    press("text", "Play");
    ASSERT_EQ(page().name, "gui/login");
    field = page().findWidget("name", "password");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->attributes["value"], "");
}

} // namespace
