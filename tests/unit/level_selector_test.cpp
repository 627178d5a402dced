/*
 * Tests the level list widget and its rows. The tests cover labels and unlocking by index within
 * sets of sixty, which entry a refresh selects, and how a set's text is split into paths. They
 * also cover double-click and key launches, padded score texts, logs for missing page widgets,
 * moves relative to the selection, bests read from saved profiles, and how a row is drawn. Each
 * page is built from text with the list appended after fullPage's four widgets, so the list is
 * always the last widget. Selection, profile and active page live in globals that the tests read
 * directly.
 */
#include "widgets/level_selector.hpp"

#include "support/log_capture.hpp"
#include "support/widget_fixture.hpp"
#include "widgets/button.hpp"
#include "widgets/text.hpp"
#include "widgets/thumbnail.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// A level entry named lv_N whose text carries its index.
DatafileObject levelObject(int id) {
    return textObject("lv_" + std::to_string(id), "v3\nindex=" + std::to_string(id) + "\n\n");
}

// Level paths lv_first to lv_last, one per line, each ending in a newline.
std::string setOf(int first, int last) {
    std::string text;
    for (int id = first; id <= last; ++id)
        text += "lv_" + std::to_string(id) + "\n";
    return text;
}

// These are widgets 0 to 3 of every page, in this order, and the index-based lookups below rely on
// it.
const char* const fullPage = "Thumbnail 0 0 200 150\n"
                             "Text special=personalHighscore 0 0 0 0\n"
                             "Text special=localHighscore 0 0 0 0\n"
                             "Button special=player 0 0 100 64\n";

class LevelListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::vector<DatafileObject> objects;
        // Levels 1 to 8 and 60 to 63 exist; set1 lists 1 to 8 and set2 lists 61 to 63. split and
        // returns test where a set's text ends and that a carriage return stays in a path.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 60, 61, 62, 63})
            objects.push_back(levelObject(id));
        objects.push_back(textObject("set1", setOf(1, 8)));
        objects.push_back(textObject("set2", setOf(61, 63)));
        objects.push_back(textObject("split", "a\nb\n\nc"));
        objects.push_back(textObject("returns", "a\r\nb"));
        useData(objects);
    }
    void TearDown() override {
        page.reset();
        WidgetTest::TearDown();
    }
    // Signs in a new profile with a high score of 100 × id for each won level.
    void play(std::initializer_list<int> won) {
        auto profile = std::make_unique<Profile>();
        profile->name = "me";
        for (int id : won)
            (void)profile->setHighscore(std::uint16_t(id), 100 * id);
        setCurrentProfile(std::move(profile));
    }
    widgets::LevelSelector& list(const std::string& set, const std::string& rest = fullPage) {
        // Each call replaces the page, destroying the previous one, which clears the list and
        // selection globals it set.
        page = build(rest + "LevelSelector levelset=" + set + " 10 10 300 200\n");
        return widgetAt<widgets::LevelSelector>(*page, int(page->widgets.size()) - 1);
    }
    // Rows are the list's elements, cast back to Level.
    Level& entry(widgets::LevelSelector& l, int i) { return *static_cast<Level*>(l.elements[i]); }
    std::string text(int index) { return widgetAt<widgets::Text>(*page, index).attributes["text"]; }

    std::unique_ptr<Gui> page;
};

TEST_F(LevelListTest, LabelsShowTheWorldAndStageInEachSetOfSixty) {
    // The label counts worlds of ten within each set of sixty. For example, 11 reads 2-1, 60 reads
    // 6-10, 61 starts a new set as 1-1, and 125, the fifth of its sixty, reads 1-5.
    const std::pair<int, const char*> cases[] = {
        {1, "Level 1-1"},  {10, "Level 1-10"}, {11, "Level 2-1"}, {60, "Level 6-10"},
        {61, "Level 1-1"}, {125, "Level 1-5"}, {0, "Level 1-0"}};
    std::vector<LocalBest> bests;
    for (const auto& [id, label] : cases) {
        Level level(nullptr, &bests, "none", true);
        level.settings.index = std::uint16_t(id);
        EXPECT_EQ(level.label(), label);
    }
}

TEST_F(LevelListTest, WinningALevelOpensTheNextTwo) {
    std::vector<LocalBest> bests;
    Level level(nullptr, &bests, "none", true);
    const auto open = [&](int id) {
        level.settings.index = std::uint16_t(id);
        return level.isPlayable();
    };
    // With nobody signed in, only 0 and the first two levels of each sixty are open.
    for (int id : {0, 1, 2, 61, 62, 121, 122})
        EXPECT_TRUE(open(id)) << id;
    for (int id : {3, 6, 60, 63, 123})
        EXPECT_FALSE(open(id)) << "nobody signed in: " << id;
    // A profile that won only 5 opens 6 and 7 but not 8.
    play({5});
    EXPECT_TRUE(open(6));
    EXPECT_TRUE(open(7));
    EXPECT_FALSE(open(8));
}

TEST_F(LevelListTest, RefreshSelectsTheLastLevelReached) {
    // This profile has won nothing. set1 then leaves no selection, while set2 selects its first
    // entry, lv_61.
    play({});
    list("set1");
    EXPECT_EQ(selectedLevel, nullptr);
    widgets::LevelSelector& second = list("set2");
    ASSERT_NE(selectedLevel, nullptr);
    EXPECT_EQ(selectedLevel, &entry(second, 0));
    // With 1 to 4 won, the selection moves to 5, the first level not won, and the page's
    // thumbnail, player button and personal score text follow it.
    play({1, 2, 3, 4});
    widgets::LevelSelector& first = list("set1");
    ASSERT_NE(selectedLevel, nullptr);
    EXPECT_EQ(selectedLevel->settings.index, 5);
    EXPECT_EQ(first.elements.size(), 8u);
    // The page's widgets follow the selection.
    EXPECT_EQ(widgetAt<widgets::Button>(*page, 3).attributes["level"], "lv_5");
    EXPECT_EQ(widgetAt<widgets::Thumbnail>(*page, 0).attributes["level"], "lv_5");
    // Scores are right-aligned in six characters, so 0 reads as five spaces followed by 0.
    EXPECT_EQ(text(1), "     0");
}

TEST_F(LevelListTest, ALevelSetEndsAtItsFirstEmptyLine) {
    LogCapture log(gameLog);
    // split stops at the blank line and drops c. returns keeps the carriage return because only
    // the newline splits. missing names no set and yields no entries.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"split", {"a", "b"}}, {"returns", {"a\r", "b"}}, {"missing", {}}};
    for (const auto& [set, paths] : cases) {
        widgets::LevelSelector& l = list(set);
        std::vector<std::string> got;
        for (auto* e : l.elements)
            got.push_back(static_cast<Level*>(e)->path);
        EXPECT_EQ(got, paths) << set;
    }
    int warnings = 0;
    for (const std::string& line : log.lines())
        warnings += line.rfind("Warning, ", 0) == 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(LevelListTest, ADoubleClickLaunchesAndALockedEntryRefuses) {
    // The clock starts where a release on a new entry would already count as a second one.
    clock.advance(1000);
    play({1});
    widgets::LevelSelector& l = list("set1");
    Level& one = entry(l, 0);
    const auto launches = [&] { return int(page->actions.size()); };
    // The first release only selects. The next comes 550 ms later, too late for a double click.
    one.onRelease(0, 0);
    clock.advance(550);
    one.onRelease(0, 0);
    EXPECT_EQ(launches(), 0);
    // A release 549 ms after the last one counts and launches. Every release stamps its time, so a
    // further 549 ms launches again.
    clock.advance(549);
    one.onRelease(0, 0);
    EXPECT_EQ(launches(), 1);
    clock.advance(549);
    one.onRelease(0, 0);
    EXPECT_EQ(launches(), 2) << "every release restamps the time";
    EXPECT_EQ(sounds, (std::vector<std::string>{"ui::accept", "ui::accept"}));

    // Entry 4 is lv_5, locked because only 1 was won. Its release plays the error sound, stamps no
    // time and leaves the selection on the first entry.
    Level& locked = entry(l, 4);
    sounds.clear();
    locked.onRelease(0, 0);
    EXPECT_EQ(sounds, std::vector<std::string>{"ui::error"});
    EXPECT_EQ(locked.lastReleaseTime, 0u);
    EXPECT_EQ(selectedLevel, &one);
}

TEST_F(LevelListTest, KeysMoveTheSelectionAndEnterQueuesThePlayAction) {
    play({1});
    widgets::LevelSelector& l = list("set1");
    Level& one = entry(l, 0);
    one.select();
    // Two DOWNs queued before one tick move the selection two entries, from lv_1 to lv_3.
    input.type(0, widgets::keyDown);
    input.type(0, widgets::keyDown);
    l.onTick();
    // After DOWN the next entry reads the following key in the same pass.
    EXPECT_EQ(selectedLevel, &entry(l, 2));
    // Another DOWN finds lv_4 locked and leaves the selection where it is.
    input.type(0, widgets::keyDown);
    l.onTick();
    EXPECT_EQ(selectedLevel, &entry(l, 2)) << "level 4 is locked";
    // ENTER queues the play action from the shared launch widget, whose attributes name the level
    // and the quick-help page, and plays no sound.
    input.type(0, widgets::keyEnter);
    l.onTick();
    ASSERT_EQ(page->actions.size(), 1u);
    EXPECT_EQ(page->actions[0].action, levelPlayAction);
    EXPECT_EQ(page->actions[0].source, &levelLaunchWidget());
    const std::map<std::string, std::string> launch = {
        {"level", "lv_3"}, {"helpAction", "load"}, {"guiname", "gui/quickhelp"}};
    EXPECT_EQ(levelLaunchWidget().attributes, launch);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(LevelListTest, ScoresArePaddedAndMissingWidgetsAreLogged) {
    play({1});
    (void)currentProfile->setHighscore(1, 1234);
    entry(list("set1"), 0).select();
    EXPECT_EQ(text(1), "  1234");
    EXPECT_EQ(text(2), "     0") << "no profile file holds a score yet";

    LogCapture log(gameLog);
    // An empty page lacks all four widgets, and each is logged once in this order.
    list("set1", "");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "No thumbnail to load with map.. Add a thumbnail object to the gui.",
                               "Warning: no widget with special=personalHighscore found.",
                               "Warning: no widget with special=localHighscore found.",
                               "Button with special=player not found."}));
}

TEST_F(LevelListTest, OffsetsFromTheSelectionStopAtTheEnds) {
    // Winning 1 to 7 selects the last entry, lv_8. Offsets count from it, and an offset past
    // either end gives an empty path and an unplayable level.
    play({1, 2, 3, 4, 5, 6, 7});
    widgets::LevelSelector& l = list("set1");
    ASSERT_EQ(selectedLevel, &entry(l, 7));
    EXPECT_EQ(l.levelAt(0).path, "lv_8");
    EXPECT_EQ(l.levelAt(-2).path, "lv_6");
    EXPECT_TRUE(l.levelAt(1).path.empty());
    EXPECT_FALSE(l.isLevelPlayable(1));
    EXPECT_TRUE(l.isLevelPlayable(-7));
    // selectNext at the end stays put, and a jump of −20 stops at the first entry.
    l.selectNext();
    EXPECT_EQ(selectedLevel, &entry(l, 7));
    l.selectRelative(-3);
    EXPECT_EQ(selectedLevel, &entry(l, 4));
    l.selectRelative(-20);
    EXPECT_EQ(selectedLevel, &entry(l, 0));
    // With no selection, offset 0 gives nothing either.
    selectedLevel = nullptr;
    EXPECT_TRUE(l.levelAt(0).path.empty());
    EXPECT_FALSE(l.isLevelPlayable(0));
}

TEST_F(LevelListTest, BestsComeFromEveryProfileFileThatLoads) {
    // Two saved profiles score 300 and 700 on level 1. A prefs file, a file that is not a profile
    // and a folder sit beside them, and the best read is still 700.
    for (int score : {300, 700}) {
        Profile other;
        other.name = "p" + std::to_string(score);
        (void)other.setHighscore(1, score);
        ASSERT_TRUE(other.save(profiles / other.name));
    }
    writeFile(profiles / "stray.prefs", "mute=1\n");
    writeFile(profiles / "foreign", "not a profile");
    mkdir((profiles / "folder").c_str(), 0700);
    play({});
    (void)currentProfile->setHighscore(1, 500);
    widgets::LevelSelector& l = list("set1");
    // The current profile's 500 is below the saved 700, so drawing leaves the entry without the
    // local-best mark.
    ASSERT_FALSE(l.localBests.empty());
    EXPECT_EQ(l.localBests[0].best, 700);
    l.draw(0, 0, Color(1, 1, 1, 1));
    EXPECT_FALSE(entry(l, 0).isLocalBest);

    // Beating the machine's best shows the badge after play, and it stays.
    (void)currentProfile->setHighscore(1, 900);
    entry(l, 0).select();
    // Refreshing the selection's scores marks the entry and shows 900 in the local-best text.
    widgets::LevelSelector::updateSelectedLevelScores();
    EXPECT_TRUE(entry(l, 0).isLocalBest);
    EXPECT_EQ(text(2), "   900");
}

TEST_F(LevelListTest, AfterPlayTheListsOwnPageIsUpdatedUnderAnotherPage) {
    play({1});
    entry(list("set1"), 0).select();
    (void)currentProfile->setHighscore(1, 4321);
    // With another page active, the refresh still writes into the list's own page and queues
    // nothing on the overlay.
    Gui overlay;
    activeGui = &overlay;
    widgets::LevelSelector::updateSelectedLevelScores();
    EXPECT_EQ(text(1), "  4321");
    EXPECT_TRUE(overlay.actions.empty());
}

TEST_F(LevelListTest, DestroyingThePageLeavesNoListOrSelectionBehind) {
    play({1});
    list("set1");
    ASSERT_NE(currentLevelSelector, nullptr);
    ASSERT_NE(selectedLevel, nullptr);
    // Destroying the page clears the list, selection and active list box globals.
    page.reset();
    EXPECT_EQ(currentLevelSelector, nullptr);
    EXPECT_EQ(selectedLevel, nullptr);
    EXPECT_EQ(activeListBox, nullptr);
}

// One row of the level list drawn at (20, 100), 300 wide, for level 5 of a small set.
class LevelRowDrawingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The data holds level 5 and 24x24 pictures for the lit and dim stars and for the active
        // and inactive level images.
        std::vector<DatafileObject> objects{levelObject(5)};
        for (const char* path :
             {"MISC/STAR/LIT/", "MISC/STAR/DIM/", "GUI/LEVEL/ACTIVE/", "GUI/LEVEL/INACTIVE/"})
            addPicture(objects, path, 24, 24);
        useData(objects);
        lit = Animation("MISC/STAR/LIT/", gameData, true);
        dim = Animation("MISC/STAR/DIM/", gameData, true);
    }
    void TearDown() override {
        // The row and animations are released before the base teardown unloads the data.
        row.reset();
        lit = Animation();
        dim = Animation();
        WidgetTest::TearDown();
    }
    void draw() {
        // A new row is made for each draw, so it reads the profile installed for that case.
        row = std::make_unique<Level>(nullptr, &bests, "lv_5", true);
        // The row's stars share their textures with these.
        recorder.name(*lit.get_bmp(0), "lit");
        recorder.name(*dim.get_bmp(0), "dim");
        recorder.clear();
        row->draw(0, 0, 20, 100, 300, 75, Color(1, 1, 1, 1));
    }

    std::vector<LocalBest> bests;
    std::unique_ptr<Level> row;
    Animation lit;
    Animation dim;
};

TEST_F(LevelRowDrawingTest, StarsShowWhatWasWonAndAVeilCoversALockedLevel) {
    struct Case {
        const char* what;
        bool signedIn;
        std::vector<int> won;
        int stars;
        bool veiled;
    };
    // lv_5 opens once 4 is won, so winning only 2 leaves it veiled. With 4 and 5 won, the count
    // given to setStars decides how many lit stars show.
    const Case cases[] = {
        {"nobody signed in", false, {}, 0, true},
        {"locked", true, {2}, 0, true},
        {"open", true, {4}, 0, false},
        {"won with one star", true, {4, 5}, 1, false},
        {"won with three stars", true, {4, 5}, 3, false},
        {"won with every star", true, {4, 5}, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts signed out, so no profile carries over from the previous one.
        setCurrentProfile(nullptr);
        if (c.signedIn) {
            auto profile = std::make_unique<Profile>();
            for (int id : c.won)
                (void)profile->setHighscore(std::uint16_t(id), 100);
            if (c.stars > 0)
                profile->setStars(c.stars, 5);
            setCurrentProfile(std::move(profile));
        }
        draw();
        // The stars fill from the right edge leftward, a little faded.
        std::vector<std::vector<double>> expected;
        // Three stars, for example, sit at x 272, 247 and 222, all at y 134.
        for (int i = 0; i < c.stars; ++i)
            expected.push_back({272.0 - 25 * i, 134});
        std::vector<std::vector<double>> stars;
        for (const RecordedCall& call : callsOf("drawSprite")) {
            EXPECT_NE(call.picture, "dim");
            if (call.picture != "lit")
                continue;
            stars.push_back(call.numbers);
            // Lit stars are drawn at 0.6 alpha, and the dim picture is never drawn, whatever the
            // count.
            EXPECT_FLOAT_EQ(call.colours[0].a, 0.6f);
        }
        EXPECT_EQ(stars, expected);
        std::vector<std::vector<double>> veils;
        // The veil is told apart from other gradients by its 0.25 alpha, and it covers 293 by 97
        // from the row's corner.
        for (const RecordedCall& call : callsOf("drawGradientRect"))
            if (call.colours[0].a == 0.25f)
                veils.push_back(call.numbers);
        std::vector<std::vector<double>> veil;
        if (c.veiled)
            veil.push_back({20, 100, 293, 97});
        EXPECT_EQ(veils, veil);
    }
}

} // namespace
