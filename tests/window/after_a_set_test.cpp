// After the last level of a set the menus show the end screen in the window, raise the
// player's difficulty once a key ends it, and go back to the first page without quitting.
#include "core/profile.hpp"
#include "core/quit_request.hpp"
#include "screens/gui_manager.hpp"
#include "support/scripted_input.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Polled by the frame loop and by every end-screen frame: once armed, presses a key on the
// fifth poll, and asks to quit long after should the key not end the screen.
class KeyOnFifthPoll : public QuitSource {
public:
    explicit KeyOnFifthPoll(ScriptedInput& input) : input(input) { setQuitSource(this); }
    ~KeyOnFifthPoll() override { setQuitSource(nullptr); }
    bool clicked() override {
        if (!armed)
            return false;
        if (++polls == 5)
            input.type(' ', KEY_SPACE);
        gaveUp = gaveUp || polls > 300;
        return gaveUp;
    }
    ScriptedInput& input;
    bool armed = false;
    int polls = 0;
    bool gaveUp = false;
};

// Queues the end of a set as play does once the menus rest, and leaves once they are back
// at rest.
class SetDriver : public GuiState {
public:
    SetDriver(GuiManager& menus, KeyOnFifthPoll& keys) : menus(menus), keys(keys) {}
    void draw() override { menus.draw(); }
    LogicResult logic(StateRunner& runner) override {
        ++ticks;
        if (ticks == 12) {
            activeGui = menus.currentPage();
            activeGui->pushAction("winGame", nullptr);
            activeGui->pushAction("restart", nullptr);
            keys.armed = true;
        }
        if (ticks > 12 && menus.slideDirection == 0 && menus.pages.size() == 1)
            return LogicResult::endLoop;
        if (ticks > 3000 || menus.quitting)
            return LogicResult::endLoop;
        return menus.logic(runner);
    }
    GuiManager& menus;
    KeyOnFifthPoll& keys;
    int ticks = 0;
};

class AfterASetTest : public WindowFixture<> {
protected:
    void TearDown() override {
        (void)setCurrentProfile(nullptr);
        WindowFixture<>::TearDown();
    }
};

TEST_F(AfterASetTest, AKeyEndsTheScreenAndTheMenusGoBackToTheFirstPage) {
    useAsGameData(folder / "data.dat",
                  {datafileFolder("gui", {textObject("entry", "Window title=Entry"),
                                          textObject("main", "Window title=Main"),
                                          textObject("levels", "Window title=Levels")})});
    conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
    auto player = std::make_unique<Profile>();
    player->name = "anna";
    player->difficulty = 1;
    (void)setCurrentProfile(std::move(player));

    ScriptedInput input;
    KeyOnFifthPoll keys(input);
    {
        GuiManager menus;
        menus.pages.push_back(std::make_unique<Gui>("gui/main", &gameData, AttributeMap()));
        menus.pages.push_back(std::make_unique<Gui>("gui/levels", &gameData, AttributeMap()));
        SetDriver driver(menus, keys);
        StateRunner runner;
        runState(runner, driver);
        EXPECT_FALSE(keys.gaveUp) << "the key ended the screen";
        EXPECT_FALSE(menus.quitting);
        EXPECT_LT(driver.ticks, 3000);
        ASSERT_EQ(menus.pages.size(), 1u);
        EXPECT_EQ(menus.pages.back()->title, "Entry");
    }
    EXPECT_EQ(currentProfile->difficulty, 2);
}

} // namespace
