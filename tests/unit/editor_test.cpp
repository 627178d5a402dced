// The level editor on real map files in a temporary current folder, with scripted keys and
// mouse: the map list, painting, pausing, the settings prompt and saving that loses no map.
#include "game/editor.hpp"

#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/quit_request.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/ball_sprites.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_keyboard.hpp"
#include "support/fake_screen.hpp"
#include "support/folder_listing.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string record(int index, int type) {
    const int value = index * 32 + type;
    return {char(value >> 8), char(value & 0xFF)};
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        fake_keyboard::install();
        key_shifts = 0;
        // Mid-screen, away from the scrolling edges.
        screen.install();
        setCurrentRenderer(&recorder);
        previousFolder = fs::current_path();
        fs::current_path(folder.path());
    }
    void TearDown() override {
        editor.reset();
        fs::current_path(previousFolder);
        freeBallSprites();
        gameData.unloadAll();
        releaseTextureCaches();
        setCurrentRenderer(nullptr);
        setScreenSeam(nullptr);
        closeButtonPressed = false;
        allegro_exit();
    }

    void open() { editor = std::make_unique<Editor>(); }
    void close() { editor.reset(); }
    void tick() { lastResult = editor->logic(runner); }
    void press(int scancode, int character = 0) {
        fake_keyboard::pendingKeys.push_back(fake_keyboard::keyOf(scancode, character));
        tick();
    }
    // Puts the pointer where the 800x600 mode shows a point of the design screen. Only the
    // editor's own moves are kept.
    void pointAt(int x, int y) {
        screen.setDesignMousePosition(x, y);
        screen.moves.pop_back();
    }
    // Points at a cell of the board, as the view has scrolled, and holds the buttons a tick.
    void clickCell(int index, int buttons = 1) {
        const Circle& cell = editor->board->cells()[index];
        pointAt(cell.gridX - editor->viewX, cell.gridY - editor->viewY);
        mouse_b = buttons;
        tick();
        mouse_b = 0;
        mouse_x = 400;
        mouse_y = 300;
    }
    void tap(int scancode) {
        key[scancode] = 1;
        tick();
        key[scancode] = 0;
        tick();
    }
    std::string currentMap() const { return editor->maps[editor->current]; }
    std::vector<std::pair<int, int>> pieces() const {
        std::vector<std::pair<int, int>> found;
        for (int i = 1; i < CirclesBase::cellCount; ++i) {
            const int type = editor->board->cells()[i].type;
            if (type != NO_BALL)
                found.push_back({i, type});
        }
        return found;
    }
    static std::string level(const std::string& title, const std::string& records) {
        return "v3\ntitle=" + title + "\n\n" + records;
    }
    // Two maps on disk: "One" with a red ball, "Two" with a cyan one.
    void writeTwoMaps() {
        fs::create_directory("maps");
        writeFile("maps/map1", one);
        writeFile("maps/map2", two);
    }
    // The maps folder goes away after the listing; a file takes its place. And back.
    static void blockMaps() {
        fs::rename("maps", "kept");
        writeFile("maps", "not a folder");
    }
    static void unblockMaps() {
        fs::remove("maps");
        fs::rename("kept", "maps");
    }

    FakeClock clock;
    TempFolder folder;
    fs::path previousFolder;
    FakeScreen screen{800, 600};
    RecordingRenderer recorder;
    SoundRecorder sounds;
    StateRunner runner;
    std::unique_ptr<Editor> editor;
    LogicResult lastResult = LogicResult::keepRunning;
    const std::string one = level("One", record(1, RED));
    const std::string two = level("Two", record(3, CYAN));
};

TEST(MapNamesTest, NumberedNamesSortByNumberAndTheOthersAfterThemInStringOrder) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {{"maps/map1", "maps/map10", "maps/map2"}, {"maps/map1", "maps/map2", "maps/map10"}},
        {{"maps/mapx", "maps/map", "maps/map3"}, {"maps/map3", "maps/map", "maps/mapx"}},
        {{"maps/map2", "maps/map02", "maps/map1"}, {"maps/map1", "maps/map02", "maps/map2"}},
        // The plain rule would make these three a cycle.
        {{"maps/map 3", "maps/map+", "maps/map2"}, {"maps/map2", "maps/map 3", "maps/map+"}},
        {{"maps/map99999999999", "maps/map7"}, {"maps/map7", "maps/map99999999999"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names = c.names;
        std::sort(names.begin(), names.end());
        do {
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end(), compareMapNames);
            EXPECT_EQ(sorted, c.sorted) << "from " << names.front();
        } while (std::next_permutation(names.begin(), names.end()));
        for (const std::string& name : c.names)
            EXPECT_FALSE(compareMapNames(name, name)) << name;
    }
}

TEST_F(EditorTest, ANewMapTakesTheSmallestFreeNumberCountingFolders) {
    EXPECT_EQ(Editor::newMapName(), "maps/map1");
    fs::create_directory("maps");
    writeFile("maps/map1", "");
    writeFile("maps/map3", "");
    EXPECT_EQ(Editor::newMapName(), "maps/map2");
    fs::remove("maps/map1");
    fs::create_directory("maps/map1");
    EXPECT_EQ(Editor::newMapName(), "maps/map2");
}

TEST_F(EditorTest, DefaultsFollowTheMapsPositionInTheList) {
    open();
    struct Case {
        unsigned n;
        int index, aiLevel, hole, pit, fruit, chancePit, min, max;
        const char* background;
        const char* music;
        const char* title;
    };
    // Diameters of 99 show where the defaults leave them.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 8, 30, 8500, 9500, "bg/01/", "level_1", "Level 1"},
        {37, 38, 2, 32, 32, 27, 15, 5350, 6350, "bg/04/", "level_4", "Level 38"},
        {50, 51, 1, 48, 32, 8, 30, 8500, 9500, "bg/06/", "level_6", "Level 51"},
        {61, 62, 1, 99, 99, 12, 30, 2350, 3350, "bg/01/", "level_1", "Level 2"},
        {95, 96, 3, 99, 99, 23, 19, 1000, 2000, "bg/04/", "level_4", "Level 36"},
    };
    for (const Case& c : cases) {
        LevelSettings& s = editor->board->settings;
        s = LevelSettings();
        s.holeMaskDiameter = s.pitMaskDiameter = 99;
        s.uiMode = 2;
        s.pitMask = 7;
        editor->current = c.n;
        LogCapture log(gameLog);
        mapDefaults(*editor);
        EXPECT_EQ(s.index, c.index) << c.n;
        EXPECT_EQ(s.aiLevel, c.aiLevel) << c.n;
        EXPECT_EQ(s.holeMaskDiameter, c.hole) << c.n;
        EXPECT_EQ(s.pitMaskDiameter, c.pit) << c.n;
        EXPECT_EQ(s.chanceOfFruit, c.fruit) << c.n;
        EXPECT_EQ(s.chanceOfPit, c.chancePit) << c.n;
        EXPECT_EQ(s.reproductionTimeMin, c.min) << c.n;
        EXPECT_EQ(s.reproductionTimeMax, c.max) << c.n;
        EXPECT_EQ(s.background, c.background) << c.n;
        EXPECT_EQ(s.music, c.music) << c.n;
        EXPECT_EQ(s.title, c.title) << c.n;
        EXPECT_EQ(s.uiMode, 2);
        EXPECT_EQ(s.pitMask, 7u);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"Implemented default values for map \""s +
                                                        c.title + "\"."});
    }
}

TEST_F(EditorTest, EachPlaceInATenGivesItsOwnOpponentFruitPitsAndPace) {
    open();
    struct Row {
        int aiLevel, fruit, pit, min;
    };
    const Row rows[10] = {{1, 8, 30, 2500},  {1, 12, 30, 2350}, {1, 15, 27, 2200},
                          {1, 17, 25, 2050}, {2, 19, 23, 1900}, {2, 23, 19, 1750},
                          {2, 25, 17, 1600}, {3, 27, 15, 1450}, {3, 30, 12, 1300},
                          {3, 30, 8, 1150}};
    for (unsigned place = 0; place < 10; ++place) {
        SCOPED_TRACE(place);
        const Row& row = rows[place];
        LevelSettings& s = editor->board->settings;
        editor->current = 70 + place;
        LogCapture log(gameLog);
        mapDefaults(*editor);
        EXPECT_EQ(s.aiLevel, row.aiLevel);
        EXPECT_EQ(s.chanceOfFruit, row.fruit);
        EXPECT_EQ(s.chanceOfPit, row.pit);
        EXPECT_EQ(s.reproductionTimeMin, row.min);
        EXPECT_EQ(s.reproductionTimeMax, row.min + 1000);
    }
}

TEST_F(EditorTest, MapsOpenInNumberOrderAndRightMakesANewOneOnlyAfterAColourBall) {
    fs::create_directory("maps");
    writeFile("maps/map1", level("One", ""));
    writeFile("maps/map10", level("Ten", ""));
    writeFile("maps/map2", level("Two", ""));
    writeFile("maps/.map1.tmp", "v3\n");
    writeFile("maps/readme", "");
    fs::create_directory("maps/map7");
    open();
    EXPECT_EQ(editor->maps, (std::vector<std::string>{"maps/map1", "maps/map2", "maps/map10"}));
    EXPECT_EQ(editor->windowTitle, "One");
    press(KEY_LEFT);
    EXPECT_EQ(currentMap(), "maps/map1");
    // Right writes a changed map that is not the last, even one without a colour ball.
    press(0, 'a');
    clickCell(4);
    press(KEY_RIGHT);
    EXPECT_EQ(editor->windowTitle, "Two");
    EXPECT_EQ(readFile("maps/map1").substr(readFile("maps/map1").size() - 2), record(4, PIT));
    press(KEY_RIGHT);
    EXPECT_EQ(currentMap(), "maps/map10");
    EXPECT_EQ(editor->windowTitle, "Ten");

    // The last map without a colour ball stays; Shift still fills in its defaults.
    press(0, 'a');
    clickCell(6);
    key_shifts = KB_SHIFT_FLAG;
    press(KEY_RIGHT);
    key_shifts = 0;
    EXPECT_EQ(currentMap(), "maps/map10");
    EXPECT_EQ(editor->board->settings.title, "Level 3");
    EXPECT_EQ(editor->windowTitle, "Level 3");

    // With one it is saved, and a new map follows under the smallest free name.
    press(0, '4');
    clickCell(7);
    press(KEY_RIGHT);
    EXPECT_EQ(editor->maps.back(), "maps/map3");
    EXPECT_EQ(editor->current, 3u);
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(editor->board->cells()[0].type, CENTER);
    EXPECT_EQ(editor->board->settings.index, 4);
    EXPECT_EQ(editor->windowTitle, "Level 4");
    EXPECT_EQ(readFile("maps/map10").substr(0, 3), "v3\n");
    Circles saved;
    ASSERT_TRUE(saved.loadLevelFromFile("maps/map10"));
    EXPECT_EQ(saved.cells()[7].type, GREEN);
    EXPECT_EQ(saved.cells()[6].type, PIT);

    // Leaving a new map without a colour ball does not write it.
    press(0, 'c');
    clickCell(8);
    press(KEY_LEFT);
    EXPECT_EQ(currentMap(), "maps/map10");
    EXPECT_FALSE(fs::exists("maps/map3"));
}

TEST_F(EditorTest, NoMapIsWrittenUnlessThePlayerChangedIt) {
    fs::create_directory("maps");
    const std::string mine = level("Mine", record(1, RED));
    writeFile("maps/map1", mine);
    writeFile("maps/map2", "hello\n");
    open();
    EXPECT_EQ(editor->board->settings.title, "Mine");
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}}));
    press(KEY_RIGHT);
    EXPECT_EQ(currentMap(), "maps/map2");
    press(KEY_LEFT);
    press(KEY_RIGHT);
    // Painting what a cell already holds is no change.
    press(KEY_LEFT);
    press(0, '6');
    clickCell(1);
    tap(KEY_ESC);
    EXPECT_EQ(lastResult, LogicResult::endLoop);
    EXPECT_EQ(editor->result(), 0);
    close();
    EXPECT_EQ(readFile("maps/map1"), mine);
    EXPECT_EQ(readFile("maps/map2"), "hello\n");

    open();
    press(0, '2');
    clickCell(2);
    EXPECT_EQ(sounds.heard, std::vector<std::string>{"ui::move"});
    close();
    const std::string saved = readFile("maps/map1");
    EXPECT_EQ(saved.substr(saved.size() - 4), record(1, RED) + record(2, BLUE));
    EXPECT_NE(saved.find("\ntitle=Mine\n"), std::string::npos);
    open();
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}, {2, BLUE}}));
    EXPECT_EQ(readFile("maps/map2"), "hello\n");
    EXPECT_EQ(folderEntries("maps"), (std::vector<std::string>{"map1", "map2"}));
}

TEST_F(EditorTest, AFailedSaveStaysOnTheMapWithItsEdits) {
    writeTwoMaps();
    open();
    press(KEY_RIGHT);
    press(0, '2');
    clickCell(2);
    blockMaps();
    LogCapture errors(errorLog);
    press(KEY_LEFT);
    EXPECT_EQ(currentMap(), "maps/map2");
    EXPECT_EQ(editor->board->cells()[2].type, BLUE);
    press(KEY_RIGHT);
    EXPECT_EQ(editor->maps.size(), 2u);
    EXPECT_EQ(currentMap(), "maps/map2");
    EXPECT_EQ(editor->board->cells()[3].type, CYAN);
    close();
    const auto lines = errors.lines();
    EXPECT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("Warning, ", 0), 0u) << line;
    EXPECT_EQ(readFile("maps"), "not a folder");
    unblockMaps();
    EXPECT_EQ(folderEntries("maps"), (std::vector<std::string>{"map1", "map2"}));
    EXPECT_EQ(readFile("maps/map1"), one);
    EXPECT_EQ(readFile("maps/map2"), two);
}

TEST_F(EditorTest, AFailedSaveKeepsTheEditsWhenPagingRightOntoAMapWithAFile) {
    writeTwoMaps();
    open();
    press(0, '4');
    clickCell(5);
    blockMaps();
    LogCapture errors(errorLog);
    press(KEY_RIGHT);
    EXPECT_EQ(currentMap(), "maps/map1");
    EXPECT_EQ(editor->windowTitle, "One");
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}, {5, GREEN}}));
    EXPECT_EQ(errors.lines().size(), 1u);

    // Once the folder is back, the next Right writes the edits and moves on.
    unblockMaps();
    press(KEY_RIGHT);
    EXPECT_EQ(currentMap(), "maps/map2");
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{3, CYAN}}));
    Circles saved;
    ASSERT_TRUE(saved.loadLevelFromFile("maps/map1"));
    EXPECT_EQ(saved.cells()[5].type, GREEN);
    EXPECT_EQ(readFile("maps/map2"), two);
}

TEST_F(EditorTest, WithoutMapsTheFirstPaintedBallCreatesTheFolderAndMap1) {
    open();
    EXPECT_EQ(editor->maps, std::vector<std::string>{"maps/map1"});
    EXPECT_EQ(editor->board->settings.index, 1);
    EXPECT_EQ(editor->windowTitle, "Level 1");
    close();
    EXPECT_FALSE(fs::exists("maps"));

    open();
    clickCell(2);
    close();
    Circles saved;
    ASSERT_TRUE(saved.loadLevelFromFile("maps/map1"));
    EXPECT_EQ(saved.settings.title, "Level 1");
    EXPECT_EQ(saved.settings.index, 1);
    EXPECT_EQ(saved.cells()[2].type, BLACK);
}

TEST_F(EditorTest, TheMousePaintsAndPicksAndTheKeysChooseTheType) {
    open();
    struct Case {
        int character;
        int type;
    };
    const Case keys[] = {{'0', ERASE},      {'1', BLACK},      {'8', YELLOW},    {'a', PIT},
                         {'h', STRAWBERRY}, {'9', STRAWBERRY}, {'i', STRAWBERRY}};
    for (const Case& c : keys) {
        press(0, c.character);
        EXPECT_EQ(editor->cursor.type, c.type) << char(c.character);
    }

    press(0, '3');
    clickCell(0);
    EXPECT_EQ(editor->board->cells()[0].type, CENTER);
    EXPECT_TRUE(sounds.heard.empty());
    clickCell(10);
    EXPECT_EQ(editor->board->cells()[10].type, CYAN);
    press(0, '0');
    clickCell(10);
    EXPECT_EQ(editor->board->cells()[10].type, NO_BALL);
    EXPECT_EQ(sounds.heard, (std::vector<std::string>{"ui::move", "ui::move"}));

    // The secondary button takes the cell's type, ERASE for an empty one.
    place(*editor->board, {{11, GRAPES}});
    clickCell(11, 2);
    EXPECT_EQ(editor->cursor.type, GRAPES);
    clickCell(12, 2);
    EXPECT_EQ(editor->cursor.type, ERASE);
    clickCell(12, 2);
    EXPECT_EQ(sounds.heard,
              (std::vector<std::string>{"ui::move", "ui::move", "ui::accept", "ui::accept"}));
}

TEST_F(EditorTest, ThePointerNearAnEdgeScrollsTheView) {
    open();
    struct Case {
        int x, y, dx, dy;
    };
    // In the mode's pixels: the margins are 100 design pixels, 125 of these.
    const Case cases[] = {
        {124, 300, -2, 0}, {125, 300, 0, 0}, {677, 599, 2, 2}, {676, 125, 0, 0}, {400, 0, 0, -2}};
    for (const Case& c : cases) {
        const int x = editor->viewX;
        const int y = editor->viewY;
        mouse_x = c.x;
        mouse_y = c.y;
        tick();
        EXPECT_EQ(editor->viewX - x, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(editor->viewY - y, c.dy) << c.x << "," << c.y;
    }
}

TEST_F(EditorTest, APointerLeftInAMarginNeverScrollsTheBoardOutOfReach) {
    open();
    struct Case {
        int x, y;
    };
    // Each corner's margin for a minute: the middle of the screen stays on the board.
    for (const Case& c : {Case{0, 0}, Case{799, 0}, Case{0, 599}, Case{799, 599}}) {
        mouse_x = c.x;
        mouse_y = c.y;
        for (int i = 0; i < 3000; ++i)
            tick();
        mouse_x = 400;
        mouse_y = 300;
        const Circle* cell = editor->board->cellNear(320 + editor->viewX, 240 + editor->viewY);
        ASSERT_NE(cell, nullptr) << c.x << "," << c.y << ": the view is at " << editor->viewX << ","
                                 << editor->viewY;
        press(0, '4');
        mouse_b = 1;
        tick();
        mouse_b = 0;
        EXPECT_EQ(cell->type, 4) << c.x << "," << c.y;
    }
}

TEST_F(EditorTest, WhilePausedOnlySpaceAndEscapeCountAndEverythingIsDimmed) {
    ASSERT_TRUE(useBallSprites(folder / "sprites.dat"));
    open();
    place(*editor->board, {{1, RED}});
    tap(KEY_SPACE);
    EXPECT_TRUE(editor->paused);
    press(0, '5');
    clickCell(2);
    mouse_x = 0;
    tick();
    EXPECT_EQ(editor->cursor.type, BLACK);
    EXPECT_EQ(editor->board->cells()[2].type, NO_BALL);
    EXPECT_EQ(editor->viewX, 0);
    press(KEY_RIGHT);
    EXPECT_EQ(editor->maps.size(), 1u);

    recorder.clear();
    editor->draw();
    const auto sprites = recorder.callsTo("drawRotated");
    ASSERT_FALSE(sprites.empty());
    for (const RecordedCall& call : sprites) {
        ASSERT_EQ(call.colours.size(), 1u);
        EXPECT_FLOAT_EQ(call.colours[0].r, 0.45f) << call.describe();
        EXPECT_FLOAT_EQ(call.colours[0].b, 0.45f) << call.describe();
    }

    mouse_x = 10;
    tap(KEY_SPACE);
    EXPECT_FALSE(editor->paused);
    EXPECT_EQ(screen.moves, (std::vector<std::pair<int, int>>{{400, 300}}));
    recorder.clear();
    editor->draw();
    for (const RecordedCall& call : recorder.callsTo("drawRotated"))
        EXPECT_FLOAT_EQ(call.colours[0].r, 1.0f) << call.describe();
    EXPECT_EQ(recorder.calls.front().primitive, "beginFrame");
    EXPECT_EQ(recorder.calls.back().primitive, "present");
}

TEST_F(EditorTest, TheMarkerSitsOnTheNearestCellAndTheCursorUnderThePointer) {
    ASSERT_TRUE(useBallSprites(folder / "sprites.dat"));
    open();
    const Circle& cell = editor->board->cells()[20];
    pointAt(cell.gridX + 3, cell.gridY + 2);
    recorder.clear();
    editor->draw();
    const auto sprites = recorder.callsTo("drawRotated");
    // The empty board draws nothing, then come the marker, the cursor ball and its light.
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].numbers[0], cell.gridX);
    EXPECT_EQ(sprites[0].numbers[1], cell.gridY);
    EXPECT_FLOAT_EQ(sprites[0].colours[0].a, 0.6f);
    EXPECT_EQ(sprites[1].numbers[0], cell.gridX + 3);
    EXPECT_EQ(sprites[1].numbers[1], cell.gridY + 2);
    EXPECT_FLOAT_EQ(sprites[1].colours[0].a, 0.75f);
}

TEST_F(EditorTest, EscapeEndsTheLoopWhenReleased) {
    open();
    key[KEY_ESC] = 1;
    // Each frame lets one tick fall due; Escape is let go at the third.
    struct Releaser : GuiState {
        Editor& editor;
        FakeClock& clock;
        int ticks = 0;
        Releaser(Editor& editor, FakeClock& clock) : editor(editor), clock(clock) {}
        void draw() override {
            clock.advance(21);
            editor.draw();
        }
        LogicResult logic(StateRunner& runner) override {
            if (++ticks == 3)
                key[KEY_ESC] = 0;
            return editor.logic(runner);
        }
        int result() override { return editor.result(); }
    } state(*editor, clock);
    runState(runner, state);
    EXPECT_EQ(state.ticks, 3);
    EXPECT_EQ(runner.result(), 0);
}

using fake_keyboard::typedKey;
const int backspaceKey = fake_keyboard::backspaceKey();
const int escapeKey = fake_keyboard::escapeKey();

std::vector<int> waitingKeys() {
    return {fake_keyboard::pendingKeys.begin(), fake_keyboard::pendingKeys.end()};
}

TEST_F(EditorTest, ThePromptTakesEveryKeyWaitingUpToTheEnterAndLeavesTheKeysAfterIt) {
    const int enter = fake_keyboard::enterKey();
    struct Case {
        const char* what;
        // All waiting by the prompt's first frame, with Enter down in key[] already.
        std::vector<int> keys;
        std::string value;
        // What stays waiting for whoever reads next.
        std::vector<int> left;
    };
    const Case cases[] = {
        {"edited",
         {typedKey('c'), backspaceKey, backspaceKey, typedKey('x'), typedKey('\a'),
          typedKey('\x7f'), fake_keyboard::keyOf(KEY_M, '\r'), enter},
         "ax",
         {}},
        {"typed over, then more",
         {backspaceKey, backspaceKey, typedKey('H'), typedKey('e'), typedKey('l'), typedKey('l'),
          typedKey('o'), enter, typedKey('x')},
         "Hello",
         {typedKey('x')}},
        {"ended by the keypad's Enter",
         {typedKey('!'), fake_keyboard::keyOf(KEY_ENTER_PAD, '\r'), enter},
         "ab!",
         {enter}},
    };
    for (const Case& c : cases) {
        std::string value = "ab";
        fake_keyboard::pendingKeys.assign(c.keys.begin(), c.keys.end());
        key[KEY_ENTER] = 1;
        EXPECT_TRUE(Editor::prompt("title", value)) << c.what;
        key[KEY_ENTER] = 0;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(waitingKeys(), c.left) << c.what;
    }

    // Enter is down in key[] before its own key is in the buffer behind the last letters: the
    // prompt waits a frame for them, and leaves no Enter behind to end the next prompt.
    std::string value = "ab";
    key[KEY_ENTER] = 1;
    fake_keyboard::pendingKeys = {typedKey('c')};
    fake_keyboard::whenIdle.push_back([] {});
    fake_keyboard::whenIdle.push_back([enter] {
        fake_keyboard::pendingKeys = {typedKey('d'), enter, typedKey('x')};
    });
    EXPECT_TRUE(Editor::prompt("title", value));
    key[KEY_ENTER] = 0;
    EXPECT_EQ(value, "abcd");
    EXPECT_EQ(waitingKeys(), std::vector<int>{typedKey('x')});
    EXPECT_TRUE(fake_keyboard::whenIdle.empty());

    // An Enter typed before an Escape still confirms; the Escape is the editor's.
    value = "ab";
    key[KEY_ESC] = 1;
    fake_keyboard::pendingKeys = {typedKey('c'), enter, escapeKey};
    // Let go only once nothing else waits: a prompt that took the Escape first waits for it.
    fake_keyboard::whenIdle.push_back([] { key[KEY_ESC] = 0; });
    EXPECT_TRUE(Editor::prompt("title", value));
    key[KEY_ESC] = 0;
    fake_keyboard::whenIdle.clear();
    EXPECT_EQ(value, "abc");
    EXPECT_EQ(waitingKeys(), std::vector<int>{escapeKey});
}

TEST_F(EditorTest, EscapeInThePromptKeepsTheValueAndNothingTypedUntilItComesUpReachesTheEditor) {
    std::string value = "ax";
    // Held: the prompt waits for it to come up, dropping its press and what came meanwhile.
    fake_keyboard::pendingKeys = {typedKey('q')};
    fake_keyboard::whenIdle.push_back([] { key[KEY_ESC] = 1; });
    fake_keyboard::whenIdle.push_back([] {
        fake_keyboard::pendingKeys = {escapeKey, typedKey('r')};
    });
    fake_keyboard::whenIdle.push_back([] { key[KEY_ESC] = 0; });
    EXPECT_FALSE(Editor::prompt("title", value));
    EXPECT_EQ(value, "ax");
    EXPECT_TRUE(fake_keyboard::pendingKeys.empty());
    EXPECT_TRUE(fake_keyboard::whenIdle.empty());

    // Tapped between two frames: key[] never shows it, its buffered press ends the prompt
    // all the same, and an Enter typed right after it answers nothing.
    fake_keyboard::pendingKeys = {typedKey('q'), escapeKey, typedKey('z')};
    fake_keyboard::whenIdle.push_back([] {
        fake_keyboard::pendingKeys.push_back(fake_keyboard::enterKey());
        key[KEY_ENTER] = 1;
    });
    EXPECT_FALSE(Editor::prompt("title", value));
    key[KEY_ENTER] = 0;
    EXPECT_EQ(value, "ax");
    EXPECT_TRUE(fake_keyboard::pendingKeys.empty());
    EXPECT_TRUE(fake_keyboard::whenIdle.empty());
}

TEST_F(EditorTest, AQuitEndsThePromptWithTheValueAsItWasAndAsksForNoOtherSetting) {
    const auto quit = [] { closeButtonPressed = true; };
    const auto holdEscape = [] { key[KEY_ESC] = 1; };
    // What the player does after the quit, were it not heard: answers the prompt, or lets go
    // of Escape. A prompt that heard the quit leaves it waiting.
    const auto answer = [] { fake_keyboard::pendingKeys.push_back(fake_keyboard::enterKey()); };
    const auto letEscapeGo = [] { key[KEY_ESC] = 0; };
    // A frame's look at the keys that finds none.
    const auto nothing = [] {};
    struct Case {
        const char* what;
        std::vector<std::function<void()>> player;
    };
    const Case cases[] = {
        {"while typing", {quit, answer}},
        {"while Escape is held", {holdEscape, nothing, quit, letEscapeGo}},
    };
    for (const Case& c : cases) {
        closeButtonPressed = false;
        fake_keyboard::install();
        std::string value = "Old";
        fake_keyboard::typeOver("New");
        fake_keyboard::whenIdle.assign(c.player.begin(), c.player.end());
        EXPECT_FALSE(Editor::prompt("title", value)) << c.what;
        key[KEY_ESC] = 0;
        EXPECT_EQ(value, "Old") << c.what;
        EXPECT_EQ(fake_keyboard::whenIdle.size(), 1u) << c.what << ": the prompt outlived the quit";
    }

    // Two settings asked for at once: a quit in the first prompt opens no second one.
    closeButtonPressed = false;
    fake_keyboard::install();
    open();
    const LevelSettings before = editor->board->settings;
    key[KEY_LCONTROL] = 1;
    key[KEY_O] = 1;
    key[KEY_P] = 1;
    fake_keyboard::typeOver("New");
    fake_keyboard::whenIdle.push_back(quit);
    fake_keyboard::answer("7");
    editor->draw();
    key[KEY_LCONTROL] = 0;
    key[KEY_O] = 0;
    key[KEY_P] = 0;
    key[KEY_ENTER] = 0;
    EXPECT_EQ(editor->board->settings.title, before.title);
    EXPECT_EQ(editor->board->settings.chanceOfFruit, before.chanceOfFruit);
}

TEST_F(EditorTest, PromptIntTakesOnlyAWholeNumberThatFits) {
    struct Case {
        std::string answer;
        int expected;
    };
    const Case cases[] = {{"42", 42}, {" -7x", -7}, {"abc", 5}, {"", 5}, {"99999999999", 5}};
    for (const Case& c : cases) {
        int number = 5;
        fake_keyboard::answer(c.answer);
        promptInt("time", number);
        key[KEY_ENTER] = 0;
        EXPECT_EQ(number, c.expected) << c.answer;
    }
}

TEST_F(EditorTest, CtrlShowsTheSettingsAndAHeldLetterEditsOneInEveryFrame) {
    open();
    editor->board->settings.index = 1;
    key[KEY_LCONTROL] = 1;
    key[KEY_I] = 1;
    // Enter held too: each of its repeats answers a prompt.
    key[KEY_ENTER] = 1;
    fake_keyboard::pendingKeys = {typedKey('2'), fake_keyboard::enterKey()};
    editor->draw();
    EXPECT_EQ(editor->board->settings.index, 12);
    fake_keyboard::pendingKeys = {typedKey('3'), fake_keyboard::enterKey()};
    editor->draw();
    EXPECT_EQ(editor->board->settings.index, 123);
    key[KEY_ENTER] = 0;
    key[KEY_I] = 0;

    struct Case {
        int scancode;
        std::string answer;
        std::function<bool(const LevelSettings&)> check;
    };
    const Case cases[] = {
        {KEY_I, "70000", [](const LevelSettings& s) { return s.index == 123; }},
        {KEY_I, "-1", [](const LevelSettings& s) { return s.index == 123; }},
        {KEY_I, "65535", [](const LevelSettings& s) { return s.index == 65535; }},
        {KEY_S, "-1", [](const LevelSettings& s) { return s.pitMask == 3; }},
        {KEY_S, "abc", [](const LevelSettings& s) { return s.pitMask == 3; }},
        {KEY_S, "4294967295", [](const LevelSettings& s) { return s.pitMask == 4294967295u; }},
        {KEY_E, "0.0025", [](const LevelSettings& s) { return s.rotationSpeed == 0.0025f; }},
        {KEY_E, "x", [](const LevelSettings& s) { return s.rotationSpeed == 0.0025f; }},
        {KEY_R, "3", [](const LevelSettings& s) { return s.aiLevel == 3; }},
        {KEY_F, "", [](const LevelSettings& s) { return s.pitMaskDiameter == 32; }},
        {KEY_O, "My level", [](const LevelSettings& s) { return s.title == "My level"; }},
        {KEY_Q, "bg/02/", [](const LevelSettings& s) { return s.background == "bg/02/"; }},
    };
    for (const Case& c : cases) {
        key[c.scancode] = 1;
        fake_keyboard::answer(c.answer, c.scancode);
        editor->draw();
        key[KEY_ENTER] = 0;
        EXPECT_TRUE(c.check(editor->board->settings)) << c.answer;
    }
    // An edited setting is a change worth saving.
    key[KEY_LCONTROL] = 0;
    place(*editor->board, {{1, RED}});
    close();
    LevelSettings saved;
    readLevelSettingsFromFile(saved, "maps/map1");
    EXPECT_EQ(saved.title, "My level");
    EXPECT_EQ(saved.index, 65535);
}

TEST_F(EditorTest, CtrlAndALetterTappedBetweenTwoFramesOpenTheSettingsPromptOnce) {
    open();
    // A frame that opens no prompt leaves an answer for one waiting.
    const auto opensNoPrompt = [this] {
        fake_keyboard::answer("7");
        const std::vector<int> answer = waitingKeys();
        editor->draw();
        const bool none = waitingKeys() == answer && fake_keyboard::whenIdle.size() == 1;
        fake_keyboard::install();
        return none;
    };
    // A letter alone is no setting: 'a' picks the pit.
    fake_keyboard::pendingKeys = {fake_keyboard::keyOf(KEY_A, 'a')};
    tick();
    EXPECT_EQ(editor->cursor.type, PIT);
    EXPECT_TRUE(opensNoPrompt());

    // Allegro buffers a letter typed with Ctrl as its place in the alphabet.
    fake_keyboard::pendingKeys = {fake_keyboard::keyOf(KEY_O, 'o' - 'a' + 1)};
    tick();
    fake_keyboard::answer("Tapped");
    editor->draw();
    key[KEY_ENTER] = 0;
    EXPECT_EQ(editor->board->settings.title, "Tapped");
    EXPECT_TRUE(opensNoPrompt());
}

TEST_F(EditorTest, SpaceAndEscapeActOncePerPressAsItComesUpEvenATapBetweenTwoTicks) {
    // Before each tick: presses of the key in the buffer, whether key[] shows it down, and
    // whether that tick acts on it.
    struct Step {
        int buffered;
        bool down;
        bool acts;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"tapped between two ticks", {{1, false, true}, {0, false, false}}},
        {"held over ticks",
         {{1, true, false}, {0, true, false}, {0, false, true}, {0, false, false}}},
        {"held and repeating",
         {{1, true, false}, {3, true, false}, {2, false, true}, {0, false, false}}},
        // Allegro marks a key down before it buffers the press.
        {"down before its press is buffered",
         {{0, true, false}, {1, false, true}, {0, false, false}}},
        {"held since before the editor opened", {{0, true, false}, {0, false, true}}},
        {"tapped twice", {{1, false, true}, {1, false, true}}},
    };
    struct Key {
        int scancode;
        int character;
    };
    for (const Key k : {Key{KEY_SPACE, ' '}, Key{KEY_ESC, 27}}) {
        for (const Case& c : cases) {
            open();
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const Step& step = c.steps[i];
                for (int n = 0; n < step.buffered; ++n)
                    fake_keyboard::pendingKeys.push_back(
                        fake_keyboard::keyOf(k.scancode, k.character));
                key[k.scancode] = step.down;
                const bool paused = editor->paused;
                tick();
                const bool acted = k.scancode == KEY_SPACE ? editor->paused != paused
                                                           : lastResult == LogicResult::endLoop;
                EXPECT_EQ(acted, step.acts)
                    << (k.scancode == KEY_SPACE ? "Space " : "Escape ") << c.what << ", tick " << i;
            }
            key[k.scancode] = 0;
            close();
        }
    }

    // Pressed while a tick reads the buffer, and down after: it waits to come up.
    open();
    fake_keyboard::whenIdle.push_back([] {
        fake_keyboard::pendingKeys.push_back(fake_keyboard::keyOf(KEY_SPACE, ' '));
        key[KEY_SPACE] = 1;
    });
    tick();
    EXPECT_FALSE(editor->paused);
    key[KEY_SPACE] = 0;
    tick();
    EXPECT_TRUE(editor->paused);
    tick();
    EXPECT_TRUE(editor->paused);
}

TEST_F(EditorTest, AGameEndingInTheEditorKeepsOnlyAChangedBoardWithAColourBall) {
    // A new board is a change, but one without a colour ball is no map, pits or not.
    open();
    Editor::saveOpenBoard();
    press(0, 'a');
    clickCell(2);
    EXPECT_EQ(editor->board->cells()[2].type, PIT);
    Editor::saveOpenBoard();
    EXPECT_FALSE(fs::exists("maps"));
    close();

    // A map as read from its file is not written again; once painted it is.
    fs::create_directory("maps");
    writeFile("maps/map1", one);
    open();
    Editor::saveOpenBoard();
    EXPECT_EQ(readFile("maps/map1"), one);
    press(0, '2');
    clickCell(2);
    Editor::saveOpenBoard();
    Circles saved;
    ASSERT_TRUE(saved.loadLevelFromFile("maps/map1"));
    EXPECT_EQ(saved.settings.title, "One");
    EXPECT_EQ(saved.cells()[1].type, RED);
    EXPECT_EQ(saved.cells()[2].type, BLUE);
}

// Runs `heard` at each statement a log writes while it lives: a moment inside whatever logs it.
class LogListener : private std::streambuf, public std::ostream {
public:
    LogListener(LogChannel& channel, std::function<void()> heard)
        : std::ostream(this), channel(channel), heard(std::move(heard)) {
        channel.addStream(this);
    }
    ~LogListener() override { channel.removeStream(this); }
    LogListener(const LogListener&) = delete;
    LogListener& operator=(const LogListener&) = delete;

private:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int sync() override {
        heard();
        return 0;
    }

    LogChannel& channel;
    std::function<void()> heard;
};

TEST_F(EditorTest, NothingReachesAnEditorOnceItIsGone) {
    // A changed board whose save on leaving fails, so the editor says up to its very end that
    // it has that board to save. A lost display's end may come at the display call the editor
    // makes after that save, and after the editor is gone; neither may reach it.
    open();
    clickCell(2);
    writeFile("maps", "not a folder");
    std::vector<bool> boardToSave;
    {
        LogListener atTheWarning(errorLog,
                                 [&] { boardToSave.push_back(Editor::hasBoardToSave()); });
        close();
    }
    // Asserted: an editor still named open once gone would be read from freed memory.
    ASSERT_EQ(boardToSave, std::vector<bool>{false}) << "asked at the failed save's warning";
    EXPECT_FALSE(Editor::hasBoardToSave());

    // Once the folder can be made, a game that ends writes nothing for it.
    fs::remove("maps");
    Editor::saveOpenBoard();
    EXPECT_FALSE(fs::exists("maps"));
}

} // namespace
