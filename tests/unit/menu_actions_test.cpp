// The action pass of the menus: the guards of the queuing widget, redirects, the bounds on
// a pass, the names the pages use, and the page switches they ask for.
#include "app/conf.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "support/log_capture.hpp"
#include "support/menu_fixture.hpp"
#include "widgets/level_selector.hpp"

#include <fstream>

namespace {

using MenuActionsTest = ActionTest;

// Of the three warnings checked here, only this first one names a page (gui/entry), because
// activeGui is pointed at the current page just before the run.
TEST_F(MenuActionsTest, AnUnknownNameIsLoggedWithThePage) {
    GuiManager& m = startReal();
    LogCapture log(gameLog);
    activeGui = m.currentPage();
    run("fly", nullptr);
    EXPECT_TRUE(log.has("Warning: \"fly\" could not be found.  Active gui script: gui/entry"));

    // Without an active page, and for a redirect to a widget that names no action.
    struct ForgetsTheActivePage : Widget {
        // The NA in both later warnings depends on this override running before they are logged.
        // It is the only thing in the test that clears activeGui, and returning false keeps the
        // widget otherwise idle.
        bool onTick() override {
            activeGui = nullptr;
            return false;
        }
    };
    m.currentPage()->widgets.push_back(std::make_unique<ForgetsTheActivePage>());
    // The widget called blank names no activationAction, so a runLogic redirect to it has nothing
    // to run. The warning it gives quotes an empty name.
    add({{"name", "blank"}});
    run("runLogic", add({{"logic", "blank"}}));
    run("Play", nullptr);
    const std::string raw = log.raw();
    EXPECT_NE(raw.find("Warning: \"\" could not be found.  Active gui script: NA\n"),
              std::string::npos);
    EXPECT_NE(raw.find("Warning: \"Play\" could not be found.  Active gui script: NA\n"),
              std::string::npos);
}

// Each case builds a source widget from its own attributes, runs "out" from it, and compares every
// line the game log took during that run. The source's own msg shows up as "own" only when its
// action is not dropped or redirected.
TEST_F(MenuActionsTest, TheGuardsDropQueueOrRedirect) {
    struct Case {
        const char* what;
        bool profile;
        std::map<std::string, std::string> source;
        std::vector<std::string> expectedLog;
    };
    const std::vector<Case> cases = {
        {"accepted password queues onAccept and still runs",
         true,
         {{"require", "password"}, {"value", "secret1"}, {"onAccept", "acc"}, {"msg", "own\n"}},
         {"own", "accepted"}},
        {"disabled drops the action after the accept",
         true,
         {{"require", "password"},
          {"value", "secret1"},
          {"onAccept", "acc"},
          {"special", "disabled"},
          {"msg", "own\n"}},
         {"accepted"}},
        {"wrong password redirects to onFail",
         true,
         {{"require", "password"}, {"value", "nope"}, {"onFail", "fail"}, {"msg", "own\n"}},
         {"failed"}},
        {"wrong password without onFail drops silently",
         true,
         {{"require", "password"}, {"value", "nope"}, {"msg", "own\n"}},
         {}},
        {"empty required attribute drops",
         true,
         {{"requireAttribute", "value"}, {"value", ""}, {"msg", "own\n"}},
         {}},
        {"missing required attribute drops",
         true,
         {{"requireAttribute", "colour"}, {"msg", "own\n"}},
         {}},
        {"present required attribute runs",
         true,
         {{"requireAttribute", "value"}, {"value", "v"}, {"msg", "own\n"}},
         {"own"}},
        {"curProfile without a profile warns and drops",
         false,
         {{"require", "curProfile"}, {"msg", "own\n"}},
         {"Warning, action was canceled because curProfile was required and not present."}},
        {"password without a profile refuses",
         false,
         {{"require", "password"}, {"value", ""}, {"onFail", "fail"}, {"msg", "own\n"}},
         {"Warning, action was canceled because a password was required and no profile is "
          "present."}},
    };
    // Each pass clears the current profile before startReal, so a profile locked by an earlier
    // case cannot decide a later case's guards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)setCurrentProfile(nullptr);
        // Only cases that want a profile get one, locked with secret1. The value secret1 then
        // passes the password guard, and nope fails it.
        if (c.profile)
            lockedWith("secret1");
        startReal();
        add({{"name", "acc"}, {"activationAction", "out"}, {"msg", "accepted\n"}});
        add({{"name", "fail"}, {"activationAction", "out"}, {"msg", "failed\n"}});
        // The source starts with no attributes, so the insert below adds every key of the case
        // unchanged.
        Widget* source = add({});
        source->attributes.insert(c.source.begin(), c.source.end());
        // The capture starts after the widgets are added, so the log holds only what the run of
        // "out" produced.
        LogCapture log(gameLog);
        run("out", source);
        // In the first case "own" comes before "accepted". That shows onAccept is queued behind
        // the running action, not run ahead of it.
        EXPECT_EQ(log.lines(), c.expectedLog);
    }
}

// The password guard signs the profile in even though the redirect then meets the disabled guard
// on next. So signing in happens at the source, before the target's guards drop the action.
TEST_F(MenuActionsTest, AnAcceptedPasswordSignsInAndARedirectMeetsItsTargetsGuards) {
    lockedWith("secret1");
    EXPECT_FALSE(profileUnlocked());
    startReal();
    add({{"name", "next"},
         {"activationAction", "out"},
         {"special", "disabled"},
         {"msg", "never\n"}});
    Widget* source = add({{"require", "password"},
                          {"value", "secret1"},
                          {"activationAction", "runLogic"},
                          {"logic", "next"}});
    LogCapture log(gameLog);
    run("runLogic", source);
    EXPECT_TRUE(profileUnlocked());
    EXPECT_TRUE(log.lines().empty());
}

// Two ways a pass could run for ever: a runLogic widget that redirects to itself, and an
// activateLogics widget that queues itself. Each is cut off with its own warning.
TEST_F(MenuActionsTest, CirclesAndFloodsEndTheirPass) {
    GuiManager& m = startReal();
    Widget* loop = add({{"name", "loop"}, {"activationAction", "runLogic"}, {"logic", "loop"}});
    Widget* self =
        add({{"name", "self"}, {"activationAction", "activateLogics"}, {"logic0", "self"}});
    LogCapture log(gameLog);
    run("runLogic", loop);
    EXPECT_TRUE(log.has("Warning, the action \"runLogic\" was dropped after too many redirects."));
    run("activateLogics", self);
    EXPECT_TRUE(log.has("Warning, too many actions in one pass; the rest wait a tick."));
    // pollActions reports what the flood left queued for a later tick. clearActions then empties
    // that queue.
    EXPECT_TRUE(m.currentPage()->pollActions());
    m.currentPage()->clearActions();
}

// The numbered logics of a widget are read from logic0 upward, and the scan stops at the first
// index that is absent. A present index that names a missing widget is warned about and skipped
// instead.
TEST_F(MenuActionsTest, LogicsQueueInOrderAndSkipMissingTargets) {
    startReal();
    add({{"name", "a"}, {"activationAction", "out"}, {"msg", "a\n"}});
    add({{"name", "c"}, {"activationAction", "out"}, {"msg", "c\n"}});
    Widget* fan = add({{"logic0", "a"}, {"logic1", "b"}, {"logic2", "c"}, {"logic4", "a"}});
    Widget* gap = add({{"logic0", "c"}, {"logic2", "a"}});
    Widget* first = add({{"msg", "first\n"}});
    LogCapture log(gameLog);
    menus->currentPage()->pushAction("activateLogics", fan);
    menus->currentPage()->pushAction("out", first);
    menus->currentPage()->pushAction("runLogics", gap);
    // Trace: fan warns about b and queues a and c, but not the a under logic4, because logic3 is
    // absent. The queue is now first, gap, a, c. gap then adds only c, because its logic1 is
    // absent. That gives first, a, c, c.
    menus->processActions();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Warning: widget b not found for logic1.",
                                                     "first", "a", "c", "c"}));
}

// setVariable stores the value under the variable name as a page variable of the manager.
TEST_F(MenuActionsTest, VariablesAndTheReleaseLatch) {
    GuiManager& m = startReal();
    add({{"name", "r"}, {"activationAction", "out"}, {"msg", "released\n"}});
    Widget* set = add({{"variable", "level"}, {"value", "l1"}});
    Widget* check = add({{"checkOnReleaseLogic", "r"}});
    LogCapture log(gameLog);
    run("setVariable", set);
    EXPECT_EQ(m.variables["level"], "l1");
    run("clearReleaseFlag", nullptr);
    run("checkOnRelease", check);
    // A clear followed straight by a check runs nothing here. The next test shows the
    // held-then-released order that does fire the latch.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MenuActionsTest, CheckOnReleaseWaitsForTheHeldButton) {
    startReal();
    add({{"name", "r"}, {"activationAction", "out"}, {"msg", "released\n"}});
    Widget* check = add({{"checkOnReleaseLogic", "r"}});
    LogCapture log(gameLog);
    // The button is held while the flag is cleared, so the first check below still sees it held.
    input.buttons = 1;
    run("clearReleaseFlag", nullptr);
    run("checkOnRelease", check);
    EXPECT_TRUE(log.lines().empty()) << "still held";
    input.buttons = 0;
    run("checkOnRelease", check);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"released"});
    // A second check with the button still up does not run r again, so the latch fires once per
    // clear.
    run("checkOnRelease", check);
    EXPECT_EQ(log.lines().size(), 1u) << "the latch is armed again with the button up";
}

TEST_F(MenuActionsTest, SetLevelSetRefillsTheLiveLevelList) {
    startReal();
    LogCapture log(gameLog);
    run("setLevelSet", add({{"levelSet", "levelsets/two"}}));
    // With no LevelSelector on the page, setLevelSet does nothing at all, not even log a warning.
    EXPECT_TRUE(log.lines().empty()) << "no live list: nothing happens";

    auto owned = std::make_unique<widgets::LevelSelector>();
    widgets::LevelSelector& list = *owned;
    menus->currentPage()->widgets.push_back(std::move(owned));
    // Pushing the selector onto the page's widgets is enough to make currentLevelSelector point at
    // it.
    ASSERT_EQ(currentLevelSelector, &list);
    run("setLevelSet", add({{"levelSet", "levelsets/two"}}));
    EXPECT_EQ(list.attributes["levelset"], "levelsets/two");
    EXPECT_EQ(list.elements.size(), 2u);
    // The key here is spelled levelset, not levelSet. The action finds no levelSet value, so it
    // sets the list's levelset to empty and clears the list.
    run("setLevelSet", add({{"levelset", "levelsets/two"}}));
    EXPECT_EQ(list.attributes["levelset"], "");
    EXPECT_TRUE(list.elements.empty());
    EXPECT_TRUE(log.lines().empty());
}

// There are five pages with bare on top. A count of 3 removes small and the second second, the two
// pages just under the top. 1 and the unparsable x remove none. -1 removes every page between
// entry and the top. 9 reaches past the bottom, leaving only the top and setting quitting.
TEST_F(MenuActionsTest, PreviousCountsPagesAndGoesBack) {
    struct Case {
        const char* count;
        std::vector<std::string> left;
        bool quitting;
    };
    const std::vector<Case> cases = {
        {"3", {"gui/entry", "gui/second", "gui/bare"}, false},
        {"-1", {"gui/entry", "gui/bare"}, false},
        {"1", {"gui/entry", "gui/second", "gui/small", "gui/second", "gui/bare"}, false},
        {"x", {"gui/entry", "gui/second", "gui/small", "gui/second", "gui/bare"}, false},
        {"9", {"gui/bare"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GuiManager& m = startReal();
        for (const char* name : {"gui/second", "gui/small", "gui/second", "gui/bare"}) {
            m.pages.push_back(page(name));
        }
        Widget* back = add({{"prevcount", c.count}});
        run("previous", back);
        std::vector<std::string> left;
        for (const auto& p : m.pages)
            left.push_back(p->name);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(m.quitting, c.quitting);
    }
}

TEST_F(MenuActionsTest, PreviousSlidesThePageBackwardUnlessToldOtherwise) {
    struct Case {
        const char* action;
        std::map<std::string, std::string> source;
        int direction;
    };
    const std::vector<Case> cases = {
        {"previous", {}, SLIDE_FROM_BELOW},
        {"previous", {{"dir", "backwards"}}, SLIDE_FROM_ABOVE},
        {"previous", {{"dir", "forwards"}}, SLIDE_FROM_BELOW},
        {"restart", {}, SLIDE_FROM_ABOVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + (c.source.empty() ? std::string() : " dir=" + c.source.at("dir")));
        GuiManager& m = startReal();
        for (const char* name : {"gui/second", "gui/small"})
            m.pages.push_back(page(name));
        // slideDirection is reset to 0 first, so a value left behind by startReal cannot make a
        // case pass.
        m.slideDirection = 0;
        Widget* back = add({});
        back->attributes.insert(c.source.begin(), c.source.end());
        run(c.action, back);
        EXPECT_EQ(m.slideDirection, c.direction);
    }
}

// On a stack of two pages, restart sets quitting instead of going back.
TEST_F(MenuActionsTest, RestartOnTwoPagesQuitsAndLoadShowsTheNamedPage) {
    GuiManager& m = startReal();
    m.pages.push_back(page("gui/second"));
    run("restart", nullptr);
    EXPECT_TRUE(m.quitting);

    GuiManager& n = startReal();
    n.variables["x"] = "1";
    Widget* load = add({{"guiname", "gui/small"}});
    n.currentPage()->pushAction("load", load);
    n.currentPage()->pushAction("fly", nullptr);
    LogCapture log(gameLog);
    n.processActions();
    // The fly queued behind load would have logged an unknown-name warning, so an empty log shows
    // the rest of the old page's queue was dropped. Compare loginLoad in
    // ThePassKeepsItsPageUntilThePageGoes, where an action behind the switch still runs.
    EXPECT_TRUE(log.lines().empty()) << "the queue of the page left behind is dropped";
    // The page variables set before the load do not survive the switch to gui/small.
    EXPECT_TRUE(n.variables.empty());
    ASSERT_EQ(n.pages.size(), 2u);
    EXPECT_EQ(n.pages.back()->name, "gui/small");
}

TEST_F(MenuActionsTest, OptionsChangeThePlayersPreferences) {
    startReal();
    (void)setCurrentProfile(std::make_unique<Profile>());
    Profile& p = *currentProfile;
    struct Case {
        const char* checked;
        bool flag;
    };
    // Of these four values, only "0" turns the five flags off. "1", "no" and even an empty string
    // all read as on.
    for (const Case c : {Case{"0", false}, Case{"1", true}, Case{"no", true}, Case{"", true}}) {
        SCOPED_TRACE(c.checked);
        Widget* box = add({{"checked", c.checked}});
        for (const char* action : {"toggleMute", "toggleParticles", "toggleSwapButtons",
                                   "toggleHideHelp", "toggleFullscreen"})
            run(action, box);
        EXPECT_EQ(p.mute, c.flag);
        EXPECT_EQ(p.particleEffects, c.flag);
        EXPECT_EQ(p.swapButtons, c.flag);
        EXPECT_EQ(p.hideHelp, c.flag);
        EXPECT_EQ(settings.fullscreen, c.flag);
    }
    Widget* absent = add({});
    run("toggleMute", absent);
    // After the last case left mute on, a widget with no checked attribute leaves it on.
    EXPECT_TRUE(p.mute);

    const bool quickHelp = p.showQuickHelp;
    run("toggleQuickHelp", add({{"checked", "0"}}));
    // toggleQuickHelp flips showQuickHelp whatever checked says. The run with an absent attribute
    // below flips it back.
    EXPECT_NE(p.showQuickHelp, quickHelp);
    run("toggleQuickHelp", absent);
    EXPECT_EQ(p.showQuickHelp, quickHelp);

    // A leading blank and trailing text still give 0.25. An unparsable value like loud leaves the
    // volume where it was.
    run("setMusicVolume", add({{"value", " 0.25x"}}));
    EXPECT_FLOAT_EQ(p.musicVolume, 0.25f);
    run("setMusicVolume", add({{"value", "loud"}}));
    EXPECT_FLOAT_EQ(p.musicVolume, 0.25f);
    run("setSfxVolume", add({{"value", ""}}));
    EXPECT_FLOAT_EQ(p.sfxVolume, 1.0f);

    run("setDifficulty", add({{"difficulty", "3"}}));
    EXPECT_EQ(p.difficulty, 3);
    // A difficulty that is not a number leaves the earlier 3 unchanged.
    run("setDifficulty", add({{"difficulty", "hard"}}));
    EXPECT_EQ(p.difficulty, 3);
}

TEST_F(MenuActionsTest, OptionsWithoutAProfileOrWhileLocked) {
    startReal();
    settings.fullscreen = true;
    Widget* off = add({{"checked", "0"}, {"difficulty", "3"}});
    LogCapture errors(errorLog);
    // With no profile, toggleFullscreen leaves the setting on despite checked 0. toggleQuickHelp
    // reports the missing profile on the error log instead.
    run("toggleFullscreen", off);
    EXPECT_TRUE(settings.fullscreen);
    run("toggleQuickHelp", off);
    EXPECT_TRUE(errors.has("No profile loaded for event toggleQuickHelp!"));

    lockedWith("secret1");
    LogCapture log(gameLog);
    run("toggleFullscreen", off);
    run("setDifficulty", off);
    EXPECT_TRUE(settings.fullscreen);
    // The locked profile keeps a difficulty of 1, because both actions are cancelled before they
    // change anything.
    EXPECT_EQ(currentProfile->difficulty, 1);
    EXPECT_TRUE(log.has("Warning, action was canceled because the profile is not signed in."));
}

TEST_F(MenuActionsTest, FullScreenFollowsTheCurrentPlayer) {
    settings.fullscreen = true;
    EXPECT_TRUE(fullScreenWanted());
    auto profile = std::make_unique<Profile>();
    profile->fullscreen = false;
    (void)setCurrentProfile(std::move(profile));
    // A current profile's own fullscreen flag overrides settings.fullscreen. With no profile, the
    // setting alone decides.
    EXPECT_FALSE(fullScreenWanted());
    (void)setCurrentProfile(nullptr);
    settings.fullscreen = false;
    EXPECT_FALSE(fullScreenWanted());
    settings.fullscreen = true;
}

// Each case writes a one-level file with the given index and marks the listed level ids as done in
// a fresh profile. Traced: 1, 2, 61, 62, 121 and 122 play with nothing done. 63 needs 61 or 62
// done. 64 stays closed with only 61 done. 3 never opens here.
TEST_F(MenuActionsTest, OnlyOpenOrEarnedLevelsArePlayed) {
    struct Case {
        int index;
        std::vector<std::uint16_t> done;
        bool playable;
    };
    const std::vector<Case> cases = {
        {1, {}, true},    {2, {}, true},     {61, {}, true},  {62, {}, true},
        {121, {}, true},  {122, {}, true},   {63, {}, false}, {63, {62}, true},
        {63, {61}, true}, {64, {61}, false}, {3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto profile = std::make_unique<Profile>();
        for (const std::uint16_t id : c.done)
            profile->levels[id];
        (void)setCurrentProfile(std::move(profile));
        GuiManager& m = startReal();
        const std::string file = folder / "level.txt";
        writeFile(file, "1\nindex=" + std::to_string(c.index) + "\n\n");
        add({{"name", "no"}, {"activationAction", "out"}, {"msg", "unable\n"}});
        // fromFile is present with an empty value; its presence is what makes levelFromFile true.
        // onUnableToPlay redirects to the widget no, whose "out" logs unable.
        Widget* level = add({{"level", file}, {"fromFile", ""}, {"onUnableToPlay", "no"}});
        LogCapture log(gameLog);
        run("play", level);
        EXPECT_EQ(m.startGame, c.playable);
        EXPECT_EQ(log.has("unable"), !c.playable);
        // The level name and file flag are recorded even when the level cannot be played.
        EXPECT_EQ(m.levelName, file);
        EXPECT_TRUE(m.levelFromFile);
    }
}

TEST_F(MenuActionsTest, AMissingLevelOrALockedPlayerDoesNotPlay) {
    GuiManager& m = startReal();
    add({{"name", "no"}, {"activationAction", "out"}, {"msg", "unable\n"}});
    Widget* missing = add({{"level", "levels/none"}, {"onUnableToPlay", "no"}});
    LogCapture log(gameLog);
    run("play", missing);
    EXPECT_FALSE(m.startGame);
    EXPECT_TRUE(log.has("unable"));

    writeFile(folder / "one.txt", "1\nindex=1\n\n");
    lockedWith("secret1");
    Widget* open = add({{"level", folder / "one.txt"}, {"fromFile", ""}, {"onUnableToPlay", "no"}});
    run("play", open);
    EXPECT_FALSE(m.startGame);
    // The same level plays once the locked profile is signed in, so only the lock stopped the
    // previous run.
    markSignedIn();
    run("play", open);
    EXPECT_TRUE(m.startGame);
}

TEST_F(MenuActionsTest, QuickHelpLeavesTheLevelForThePageAfter) {
    (void)setCurrentProfile(std::make_unique<Profile>());
    GuiManager& m = startReal();
    m.variables["loadFromFile"] = "stale";
    Widget* help = add({{"level", "levels/1"}, {"helpAction", "load"}, {"guiname", "gui/second"}});
    // displayHelpAndPlay opens the guiname page instead of starting the game, and passes the page
    // variables on to it.
    run("displayHelpAndPlay", help);
    EXPECT_FALSE(m.startGame);
    ASSERT_EQ(m.pages.size(), 2u);
    EXPECT_EQ(m.pages.back()->name, "gui/second");
    EXPECT_TRUE(m.variables.empty()) << "handed to the new page";

    m.variables["level"] = "levelToLoad";
    Widget* back = add({});
    // play_v2 reads its level from the page variables, and levelToLoad names no readable level, so
    // no game starts.
    run("play_v2", back);
    EXPECT_FALSE(m.startGame);
}

TEST_F(MenuActionsTest, QuickHelpHandsItsPageWhetherTheLevelComesFromAFile) {
    struct Case {
        const char* what;
        bool fromFile;
        const char* earlier;
        const char* shown;
    };
    // A variable the page is built with replaces an attribute value of its name; "loadFromFile"
    // is only ever looked at for being there.
    const Case cases[] = {
        {"a level of the datafile after one from a file", false, "", "loadFromFile"},
        {"a level from a file", true, nullptr, ""},
        {"a level from a file after another", true, "x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)setCurrentProfile(std::make_unique<Profile>());
        GuiManager& m = startReal();
        // A null earlier means the variable is never set. An empty string sets it with an empty
        // value.
        if (c.earlier)
            m.variables["loadFromFile"] = c.earlier;
        Widget* help =
            add({{"level", "levels/1"}, {"helpAction", "load"}, {"guiname", "gui/help"}});
        if (c.fromFile)
            help->attributes["fromFile"];
        run("displayHelpAndPlay", help);
        ASSERT_EQ(m.pages.back()->name, "gui/help");
        Widget* shown = m.pages.back()->findWidget("name", "h");
        ASSERT_NE(shown, nullptr);
        // Traced: for a datafile level, an earlier loadFromFile is dropped, so the widget keeps
        // its own attribute value, loadFromFile. For a level from a file, the variable is handed
        // on, either empty or holding the earlier x.
        EXPECT_EQ(shown->attributes["file"], c.shown);
    }
}

TEST_F(MenuActionsTest, PlayV2TakesTheLevelFromThePageVariables) {
    GuiManager& m = startReal();
    writeFile(folder / "one.txt", "1\nindex=1\n\n");
    m.variables["level"] = folder / "one.txt";
    m.variables["fromFile"] = "";
    run("play_v2", add({}));
    EXPECT_TRUE(m.startGame);
    EXPECT_EQ(m.levelName, folder / "one.txt");
    // play_v2 uses up the level variable but leaves fromFile in place.
    EXPECT_EQ(m.variables.count("level"), 0u);
    EXPECT_EQ(m.variables.count("fromFile"), 1u);
}

TEST_F(MenuActionsTest, LoginLoadWithoutAnEnterWidgetStillShowsThePage) {
    lockedWith("secret1");
    GuiManager& m = startReal();
    Widget* login = add({{"loginPage", "gui/small"}, {"guiname", "gui/second"}});
    LogCapture log(gameLog);
    run("loginLoad", login);
    // A login page with no special=enter widget gets a warning but is still pushed.
    EXPECT_TRUE(log.has("Warning, unable to find a widget in page \"gui/small\" with "
                        "special=enter to set redirect for after login"));
    ASSERT_EQ(m.pages.size(), 2u);
    EXPECT_EQ(m.pages.back()->name, "gui/small");
}

// The pass keeps the page it started with: what was queued behind a page switch runs in the
// same pass, not when the player comes back; a pass whose page goes ends there.
TEST_F(MenuActionsTest, ThePassKeepsItsPageUntilThePageGoes) {
    lockedWith("secret1");
    GuiManager& m = startReal();
    Gui* first = m.currentPage();
    first->pushAction("loginLoad", add({{"loginPage", "gui/small"}, {"guiname", "gui/second"}}));
    first->pushAction("out", add({{"msg", "behind the switch\n"}}));
    LogCapture log(gameLog);
    m.processActions();
    EXPECT_TRUE(log.has("behind the switch"));
    // The first page's queue is empty after one pass, so the "out" behind the switch ran in that
    // pass, not later.
    EXPECT_TRUE(first->actions.empty());
    ASSERT_EQ(m.pages.size(), 2u);
    EXPECT_EQ(m.pages.back()->name, "gui/small");

    GuiManager& n = startReal();
    Gui* leaving = n.currentPage();
    leaving->pushAction("loginLoad", add({{"loginPage", "gui/small"}, {"guiname", "gui/second"}}));
    // Takes the page below the new top, the pass's own page, off the stack.
    leaving->pushAction("previous", add({{"prevcount", "2"}}));
    leaving->pushAction("out", add({{"msg", "after the page went\n"}}));
    LogCapture later(gameLog);
    n.processActions();
    // previous removed the page whose queue was running, so the "out" queued after it never ran.
    // With one page left, quitting is set.
    EXPECT_FALSE(later.has("after the page went"));
    ASSERT_EQ(n.pages.size(), 1u);
    EXPECT_EQ(n.pages.back()->name, "gui/small");
    EXPECT_TRUE(n.quitting);
}

TEST_F(MenuActionsTest, LoginLoadTellsTheEnterWidgetWhichPageFollowsTheSignIn) {
    lockedWith("secret1");
    GuiManager& m = startReal();
    Widget* login = add({{"loginPage", "gui/login"}, {"guiname", "gui/second"}});
    LogCapture log(gameLog);
    run("loginLoad", login);
    EXPECT_TRUE(log.lines().empty()) << log.raw();
    ASSERT_EQ(m.pages.back()->name, "gui/login");
    Widget* enter = m.pages.back()->findWidget("special", "enter");
    ASSERT_NE(enter, nullptr);
    // The enter widget of the login page is given the page that follows sign-in, as its guiname.
    EXPECT_EQ(enter->attributes["guiname"], "gui/second");
}

} // namespace
