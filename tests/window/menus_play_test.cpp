// The real menu state in a window runs a real level in its nested loop and comes back to
// its page, then fades out and ends.
#include "core/log_channel.hpp"
#include "game/board.hpp"
#include "gui/state_factories.hpp"
#include "screens/gameplay.hpp"
#include "screens/gui_manager.hpp"
#include "support/log_capture.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

// A player who opens the quit dialog with Escape and answers Yes.
class QuittingPlayer : public GuiState {
public:
    explicit QuittingPlayer(Circles* board) : play(board) {}
    void draw() override { play.draw(); }
    void setFps(int fps) override { play.setFps(fps); }
    int result() override { return play.result(); }
    // Acts only once the game reports goDone. Until the quit dialog is open it presses Escape;
    // after that it releases Escape and clicks at (240, 240). Past 3000 ticks it ends the nested
    // loop itself, so a dialog that never opens cannot hang the run. Every other tick is handed to
    // the real Gameplay.
    LogicResult logic(StateRunner& runner) override {
        ++ticks;
        if (play.goDone) {
            if (!play.quitDialogOpen) {
                // Odd ticks press and even ticks release, so the key goes down and up again
                // instead of staying held.
                key[KEY_ESC] = ticks % 2;
            } else {
                key[KEY_ESC] = 0;
                mouse_x = 240;
                mouse_y = 240;
                // The button is up for ticks 0 to 9, down for 10 to 19, and so on, so each click
                // has both a press and a release.
                mouse_b = (ticks / 10) % 2;
            }
        }
        if (ticks > 3000)
            return LogicResult::endLoop;
        return play.logic(runner);
    }
    Gameplay play;
    int ticks = 0;
};

// Starts the level once the menus have faded in, and leaves once they are back.
class MenuDriver : public GuiState {
public:
    explicit MenuDriver(GuiManager& menus) : menus(menus) {}
    void draw() override { menus.draw(); }
    void setFps(int fps) override { menus.setFps(fps); }
    LogicResult logic(StateRunner& runner) override {
        ++ticks;
        // At tick 12 the menus have had time to fade in. The driver then sets the same fields a
        // start would: the level named in the datafile, the frame sliding in from above, and
        // startGame.
        if (ticks == 12) {
            menus.levelName = "levels/tiny";
            menus.levelFromFile = false;
            menus.startGame = true;
            menus.incomingFrame = *GuiManager::frameAbove;
            menus.slidingOut = true;
            menus.slideDirection = SLIDE_FROM_ABOVE;
        }
        // startGame is cleared and the slide has finished only after the level has ended and the
        // menus are back. The frame's resting y is recorded at that moment, and quitting starts
        // the fade-out that ends the loop.
        if (ticks > 12 && !menus.startGame && menus.slideDirection == 0 && !menus.quitting) {
            backAtRest = menus.mainFrame.y == 100.0f;
            menus.quitting = true;
        }
        if (ticks > 5000)
            return LogicResult::endLoop;
        return menus.logic(runner);
    }
    GuiManager& menus;
    int ticks = 0;
    bool backAtRest = false;
};

class MenusPlayTest : public WindowFixture<> {};

TEST_F(MenusPlayTest, TheMenusRunALevelAndComeBackToTheirPage) {
    Circles level;
    level.loadLevelFromDataFile("none", gameData);
    level.cellNear(320 - 128, 45)->setType(RED);
    ASSERT_TRUE(level.saveLevel(folder / "tiny.lvl"));
    useAsGameData(folder / "data.dat",
                  {datafileFolder("gui", {textObject("entry", "Window title=Menus")}),
                   datafileFolder("levels", {textObject("tiny", readFile(folder / "tiny.lvl"))})});
    conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);

    int games = 0;
    Gui* startedFrom = nullptr;
    // Takes the place of the real gameplay state. It counts how many levels start and records
    // which page was active when one did.
    gameplayFactory() = [&](Circles* board) -> std::unique_ptr<GuiState> {
        ++games;
        startedFrom = activeGui;
        return std::make_unique<QuittingPlayer>(board);
    };
    LogCapture log(gameLog);
    {
        GuiManager menus;
        // The newly built menus hold one page, the entry page, and the level must start from it
        // and return to it.
        Gui* entry = menus.pages.back().get();
        MenuDriver driver(menus);
        StateRunner runner;
        runState(runner, driver);
        EXPECT_LT(driver.ticks, 5000);
        EXPECT_TRUE(menus.quitting);
        EXPECT_TRUE(driver.backAtRest);
        EXPECT_EQ(startedFrom, entry);
        EXPECT_EQ(menus.pages.size(), 1u);
        EXPECT_EQ(entry->title, "Menus");
    }
    // The installed factory captures `games` and `startedFrom` by reference, so it is removed
    // before those locals go out of scope.
    resetStateFactories();
    EXPECT_EQ(games, 1);
    EXPECT_TRUE(log.has("Loading level from datafile."));
}

} // namespace
