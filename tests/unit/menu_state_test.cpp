// The menu state tick by tick: fades, slides, the nested level and editor loops, quitting,
// and the page switches.
#include "core/profile.hpp"
#include "support/level_lists.hpp"
#include "support/log_capture.hpp"
#include "support/menu_fixture.hpp"
#include "widgets/level_selector.hpp"

namespace {

using MenuStateTest = MenuTest;

// Drives GuiManager one tick() at a time and counts the ticks that fades, slides, quitting and
// starting the editor or a game take. The fixture's hooks record the actions run (acted), the
// editors started, the boards created and the results scripted screens return, while showForward
// and showBackward switch pages between ticks. Each test calls start(), or builds menus itself,
// before ticking. Global state such as currentProfile, currentLevelSelector and settings is
// restored at the end of the tests that change it.
TEST_F(MenuStateTest, TheMenusFadeInFromBlackInTenTicks) {
    menus = std::make_unique<GuiManager>();
    EXPECT_EQ(menus->mainTint.r, 0.0f);
    ASSERT_EQ(menus->pages.size(), 1u);
    EXPECT_EQ(menus->pages.back()->name, "gui/entry");
    ticks(9);
    EXPECT_LT(menus->mainTint.r, 1.0f);
    tick();
    EXPECT_EQ(menus->mainTint.r, 1.0f);
    EXPECT_EQ(menus->mainTint.a, 1.0f);
}

TEST_F(MenuStateTest, ASlideAcceleratesThenBrakesAndSnapsOnTheFiftiethTick) {
    // Each direction needs a fresh manager, so the loop resets menus at the end of every pass.
    for (const int direction : {SLIDE_FROM_ABOVE, SLIDE_FROM_BELOW}) {
        SCOPED_TRACE(direction);
        GuiManager& m = start();
        if (direction == SLIDE_FROM_ABOVE)
            m.showForward(page("gui/second"));
        else
            m.showBackward(page("gui/second"));
        std::vector<int> speeds;
        for (int i = 0; i < 49; ++i) {
            tick();
            speeds.push_back(int(m.slideSpeed) * direction);
        }
        std::vector<int> expected;
        // The speed rises by one per tick from 1 to 27, then falls from 26 to 5, which covers 27 +
        // 22 = 49 ticks.
        for (int s = 1; s <= 27; ++s)
            expected.push_back(s);
        for (int s = 26; s >= 5; --s)
            expected.push_back(s);
        EXPECT_EQ(speeds, expected);
        // After 49 ticks the incoming page is one pixel short of y 100, on the side it came from.
        EXPECT_EQ(m.incomingFrame.y, direction == SLIDE_FROM_ABOVE ? 99.0f : 101.0f);
        queue("late");
        tick();
        EXPECT_EQ(m.mainFrame.y, 100.0f);
        EXPECT_EQ(m.incomingFrame.y, -620.0f);
        EXPECT_EQ(m.slideDirection, 0);
        // On the tick of arrival the frames snap into place and nothing is acted on; the action
        // queued before it runs on the following tick.
        EXPECT_TRUE(acted.empty()); // no actions in the tick of the arrival
        tick();
        EXPECT_EQ(acted, (std::vector<std::string>{"late"}));
        acted.clear();
        menus.reset();
    }
}

TEST_F(MenuStateTest, QuitEndsTheLoopOnTheEleventhTick) {
    GuiManager& m = start();
    onAction = [&](const std::string&) { m.quitting = true; };
    queue("quit");
    // The first tick runs the action, which sets quitting. Ten more ticks still return
    // keepRunning, and only the next one ends the loop.
    EXPECT_EQ(tick(), LogicResult::keepRunning);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(tick(), LogicResult::keepRunning) << i;
    EXPECT_EQ(tick(), LogicResult::endLoop);
    EXPECT_TRUE(m.quitting);
}

TEST_F(MenuStateTest, TheEditorStartsOnTheTwentySixthTickAndTheMenusComeBack) {
    GuiManager& m = start();
    onAction = [&](const std::string&) { m.startEditor = true; };
    queue("editor");
    tick();
    // Counting the tick that ran the action, the editor starts on the 27th call to tick().
    // Starting it clears startEditor and asks the runner for a timer reset.
    ticks(25);
    EXPECT_EQ(editors, 0);
    tick();
    EXPECT_EQ(editors, 1);
    EXPECT_FALSE(m.startEditor);
    EXPECT_TRUE(runner.resetTimer);
    // After the editor returns, twelve ticks bring the tint back to full.
    ticks(12);
    EXPECT_EQ(m.mainTint.r, 1.0f);
}

TEST_F(MenuStateTest, AGameStartsOnTheTwentySixthTickWithTheSlideHalfWay) {
    GuiManager& m = start();
    onAction = [&](const std::string&) {
        m.levelName = "levels/missing";
        m.startGame = true;
        m.incomingFrame = *GuiManager::frameAbove;
        m.slidingOut = true;
        m.slideDirection = SLIDE_FROM_ABOVE;
    };
    queue("play");
    tick();
    ticks(25);
    EXPECT_TRUE(boards.empty());
    LogCapture log(gameLog);
    tick();
    ASSERT_EQ(boards.size(), 1u);
    // When the board is created, the incoming frame has moved 351 pixels down from its parked y of
    // -620, to -269.
    EXPECT_EQ(incomingAtStart[0], -620.0f + 351.0f);
    EXPECT_EQ(pagesAtStart[0], m.pages.back().get());
    EXPECT_TRUE(log.has("Loading level from datafile."));
    unsigned rested = 0;
    for (unsigned r : restingClock.rests)
        rested += r;
    // The resting clock's rests during the game add up to at least 100.
    EXPECT_GE(rested, 100u);
    // The same slide brings the page back from above and ends normally.
    EXPECT_FALSE(m.slidingOut);
    // The loop is capped at 60 ticks, so a slide that never ends fails the checks below instead of
    // hanging.
    for (int i = 0; i < 60 && m.slideDirection != 0; ++i)
        tick();
    EXPECT_EQ(m.slideDirection, 0);
    EXPECT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.mainFrame.y, 100.0f);
}

TEST_F(MenuStateTest, ResultsReplayOnTheSameBoardOrLeaveUnderAFullVeil) {
    currentProfile = std::make_unique<Profile>();
    currentProfile->name = "Ann";
    currentProfile->path = folder / "Ann";
    NamedLevelList selector{"levels/first", "levels/next"};
    currentLevelSelector = &selector;
    GuiManager& m = start();
    m.levelName = "levels/first";
    m.startGame = true;
    m.gameFade = 1.0f;
    // Each result hands back one board, and the same board is reused for all four games. The first
    // -2 moves the level name to levels/next.
    results = {1, -2, -2, 0};
    const int clearsBefore = input.clears;
    LogCapture log(gameLog);
    tick();
    ASSERT_EQ(boards.size(), 4u);
    EXPECT_EQ(std::count(boards.begin(), boards.end(), boards[0]), 4);
    // The second -2 found no further level and played the same one again.
    EXPECT_EQ(m.levelName, "levels/next");
    EXPECT_EQ(selectedLevel, selector.elements.back());
    EXPECT_EQ(log.count("Loading level from datafile."), 4);
    // Input is cleared once for every game played.
    EXPECT_EQ(input.clears - clearsBefore, 4);
    EXPECT_TRUE(readFile(folder / "Ann").size() > 0);
    EXPECT_TRUE(runner.resetTimer);
    EXPECT_FALSE(m.startGame);
    EXPECT_EQ(m.gameFade, 1.0f);
    EXPECT_FALSE(m.instantScreen) << "saved, so nothing to tell";
    // gameFade stays at 1 through the game, is still above 0 after 24 ticks and reaches 0 on the
    // 25th.
    ticks(24);
    EXPECT_GT(m.gameFade, 0.0f);
    tick();
    EXPECT_LE(m.gameFade, 0.0f);
    currentLevelSelector = nullptr;
    currentProfile.reset();
}

TEST_F(MenuStateTest, BackToTheMenusWithoutAProfileOrALevelList) {
    GuiManager& m = start();
    m.levelName = "levels/first";
    m.startGame = true;
    m.gameFade = 1.0f;
    // Without a profile or a level list, a result of -1 ends the run after one board, and the fade
    // is left at 1.
    results = {-1};
    tick();
    EXPECT_EQ(boards.size(), 1u);
    EXPECT_FALSE(m.startGame);
    EXPECT_EQ(m.gameFade, 1.0f);
}

TEST_F(MenuStateTest, ALevelFromAFileLoadsFromThatFile) {
    Circles level;
    level.loadLevelFromDataFile("levels/none", gameData);
    // The level gets a colour ball before it is saved, so hadBall can only be true if the board
    // was loaded from the saved file.
    level.cellNear(320 - 128, 45)->setType(1);
    ASSERT_TRUE(level.saveLevel(folder / "mine.lvl"));
    GuiManager& m = start();
    bool hadBall = false;
    gameplayFactory() = [&](Circles* board) -> std::unique_ptr<GuiState> {
        hadBall = board->hasColorBall();
        return std::make_unique<ScriptedScreen>(restingClock, -1);
    };
    m.levelName = folder / "mine.lvl";
    m.levelFromFile = true;
    m.startGame = true;
    m.gameFade = 1.0f;
    LogCapture log(gameLog);
    tick();
    EXPECT_TRUE(hadBall);
    EXPECT_TRUE(log.has("Loading level from file."));
}

TEST_F(MenuStateTest, AnInstantPageOverAnOverlayReplacesIt) {
    GuiManager& m = start();
    LogCapture log(gameLog);
    m.showForward(page("gui/overlay"));
    m.showForward(page("gui/overlay2"));
    // The first overlay is deleted before the second is set, as the log shows, and no slide
    // starts.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Setting new instant window: \"A\"",
                                                     "Deleting old instantScreen(upMenu): \"A\"",
                                                     "Done deleting old",
                                                     "Setting new instant window: \"AAA\""}));
    ASSERT_TRUE(m.instantScreen);
    EXPECT_EQ(m.instantScreen->name, "gui/overlay2");
    EXPECT_EQ(m.slideDirection, 0);
    EXPECT_EQ(m.pages.size(), 1u);
}

TEST_F(MenuStateTest, AnyOtherSwitchWhileAnOverlayIsOpenOnlyClosesIt) {
    struct Case {
        const char* what;
        bool forward;
        const char* page;
    } cases[] = {{"forward with a page", true, "gui/second"},
                 {"forward with none", true, nullptr},
                 {"backward with a page", false, "gui/second"},
                 {"backward with an instant page", false, "gui/overlay2"},
                 {"backward with none", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiManager& m = start();
        m.showForward(page("gui/overlay"));
        std::unique_ptr<Gui> next = c.page ? page(c.page) : nullptr;
        if (c.forward)
            m.showForward(std::move(next));
        else
            m.showBackward(std::move(next));
        // In every case the overlay is closed, no page is pushed and no slide begins.
        EXPECT_FALSE(m.instantScreen);
        EXPECT_EQ(m.pages.size(), 1u);
        EXPECT_EQ(m.slideDirection, 0);
        menus.reset();
    }
}

TEST_F(MenuStateTest, BackwardPushesEvenAnInstantPageAndGoingBackFromOnePageKeepsIt) {
    GuiManager& m = start();
    // Going backward pushes even an instant page as an ordinary page, which slides in from below
    // with slidingOut set.
    m.showBackward(page("gui/overlay2"));
    EXPECT_EQ(m.pages.size(), 2u);
    EXPECT_FALSE(m.instantScreen);
    EXPECT_EQ(m.slideDirection, SLIDE_FROM_BELOW);
    EXPECT_TRUE(m.slidingOut);
    ticks(50);
    EXPECT_EQ(m.slideDirection, 0);
    // Going forward with no page marks the top page to be popped when the slide arrives.
    m.showForward(nullptr);
    EXPECT_TRUE(m.popOnArrival);
    ticks(50);
    ASSERT_EQ(m.pages.size(), 1u);
    // With only one page left there is nothing to pop, so popOnArrival stays false and the entry
    // page stays.
    m.showForward(nullptr);
    EXPECT_FALSE(m.popOnArrival);
    ticks(50);
    EXPECT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.mainFrame.y, 100.0f);
    m.showBackward(nullptr);
    ticks(50);
    EXPECT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.pages.back()->name, "gui/entry");
}

TEST_F(MenuStateTest, CursorsGoBlankAtASlidesStartAndBackToTheDefaultOnArrival) {
    GuiManager& m = start();
    Gui* entry = m.pages.back().get();
    m.showForward(page("gui/second"));
    Gui* second = m.pages.back().get();
    for (Gui* p : {entry, second}) {
        // Both pages get the cached blank cursor as soon as the slide starts, and the arriving
        // page goes back to its default 50 ticks later.
        ASSERT_TRUE(p->cursorCache.count("GUI/CURSOR/NONE/"));
        EXPECT_EQ(p->cursor, p->cursorCache["GUI/CURSOR/NONE/"].get());
    }
    ticks(50);
    EXPECT_EQ(second->cursor, &second->defaultCursor);
}

TEST_F(MenuStateTest, ADeletedPageLeavesNoTraceInActiveGuiOrOtherQueues) {
    GuiManager& m = start();
    m.showForward(page("gui/overlay"));
    Gui* overlay = m.instantScreen.get();
    Widget* source = overlay->widgets.front().get();
    m.pages.back()->pushAction("fromOverlay", source);
    m.pages.back()->pushAction("kept", nullptr);
    activeGui = overlay;
    // Closing the overlay clears activeGui where it pointed at the overlay, and drops queued
    // actions whose source widget belonged to it. The action with a null source is kept.
    m.showForward(nullptr);
    EXPECT_EQ(activeGui, nullptr);
    EXPECT_EQ(queued(*m.pages.back()), (std::vector<std::string>{"kept"}));
}

TEST_F(MenuStateTest, TheHiddenEditorAsksTheMenuLoopForATimerReset) {
    start();
    // The typed sequence starts the editor within six ticks and asks the runner for a timer reset.
    input.typeText("qzedit");
    ticks(6);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(runner.resetTimer);
}

// A page the player comes back to, by going back or by closing an overlay, shows the player's
// and the settings' values as they are now; what a page variable gave it stays.
TEST_F(MenuStateTest, APageSeenAgainShowsTheCurrentPlayerAndSettings) {
    GuiManager& m = start();
    (void)setCurrentProfile(std::make_unique<Profile>());
    currentProfile->name = "Before";
    settings.fpsDisplay = false;
    // The given variable is mapped to the literal text profile::name, so the third probe shows
    // that text rather than the player's name.
    auto under = build("Probe text=profile::name 0 0 1 1\n"
                       "Probe text=settings::fpsDisplay 0 0 1 1\n"
                       "Probe text=given 0 0 1 1",
                       {{"given", "profile::name"}});
    Gui* seen = under.get();
    auto text = [seen](int index) { return probe(*seen, index).attributes["text"]; };
    EXPECT_EQ(text(0), "Before");
    EXPECT_EQ(text(1), "0");
    EXPECT_EQ(text(2), "profile::name");
    m.pages.push_back(std::move(under));
    m.showForward(page("gui/second"));
    ticks(50);

    currentProfile->name = "After";
    settings.fpsDisplay = true;
    // Going back fills the page again at the start of the slide, before any tick.
    m.showBackward(nullptr);
    EXPECT_EQ(text(0), "After") << "filled again as the page slides back in";
    EXPECT_EQ(text(1), "1");
    EXPECT_EQ(text(2), "profile::name") << "a page variable is not the player's";
    ticks(50);
    ASSERT_EQ(m.currentPage(), seen);

    m.showForward(page("gui/overlay"));
    currentProfile->name = "Overlaid";
    // Closing the overlay fills the page under it again.
    m.showForward(nullptr);
    EXPECT_EQ(text(0), "Overlaid") << "filled again when the overlay closes";
    // Puts the shared globals back for later tests.
    settings.fpsDisplay = false;
    (void)setCurrentProfile(nullptr);
}

// A profile that cannot be written after the levels: the player is told once, back in the
// menus, over the page the game started from, whose queued end-of-set actions wait behind it.
TEST_F(MenuStateTest, ProgressThatCouldNotBeSavedIsToldOnceBackInTheMenus) {
    currentProfile = std::make_unique<Profile>();
    currentProfile->name = "Ann";
    // The profile lives in a folder that does not exist, so every save fails.
    currentProfile->path = folder / "no folder/Ann";
    GuiManager& m = start();
    Gui* const levels = m.currentPage();
    m.levelName = "levels/first";
    m.startGame = true;
    m.gameFade = 1.0f;
    results = {1, 0};
    LogCapture errors(errorLog);
    tick();
    EXPECT_EQ(boards.size(), 2u);
    const std::string failed = "Warning, unable to write the profile " + currentProfile->path +
                               ": No such file or directory";
    // Two games are played, and each failed write is logged once, giving two warnings.
    EXPECT_EQ(errors.count(failed), 2) << errors.raw();
    ASSERT_TRUE(m.instantScreen);
    EXPECT_EQ(m.instantScreen->title, "F");
    // The failure shows an overlay, and that overlay becomes the current page.
    EXPECT_EQ(m.currentPage(), m.instantScreen.get());
    // As the end of a set queues it on the page the level was started from.
    levels->pushAction("winGame", nullptr);
    acted.clear();
    ticks(3);
    EXPECT_TRUE(acted.empty()) << "the page's own queue waits while the overlay is up";
    // Only once the overlay is closed does the page's own queue run, on one of the next three
    // ticks.
    m.showForward(nullptr);
    ticks(3);
    EXPECT_EQ(acted, std::vector<std::string>{"winGame"});
    currentProfile.reset();
}

} // namespace
