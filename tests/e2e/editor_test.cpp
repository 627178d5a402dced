// The level editor in the real game: opened from the menu by its hidden key sequence or its
// page, a ball painted with the mouse, a setting typed in, left with Escape or with the display
// gone, and the map found on disk.
#include "core/profile.hpp"
#include "platform/files.hpp"
#include "support/current_folder.hpp"
#include "support/first_player.hpp"
#include "support/folder_listing.hpp"
#include "support/game_process.hpp"
#include "support/game_renderers.hpp"
#include "support/page_clicks.hpp"
#include "support/page_layout.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Named apart: the test files share compile units.
namespace editor_e2e {

using namespace std::chrono_literals;

// Input as the X server would deliver it to the game's window.
class WindowInput {
public:
    WindowInput(const std::string& displayName, unsigned long window)
        : display(XOpenDisplay(displayName.c_str())), window(window) {}
    ~WindowInput() {
        if (display)
            XCloseDisplay(display);
    }
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    bool ok() const { return display != nullptr; }

    void key(KeySym symbol, bool down) {
        XEvent event{};
        event.xkey.type = down ? KeyPress : KeyRelease;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.x = x;
        event.xkey.y = y;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, symbol);
        XSendEvent(display, window, True, down ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(display);
    }
    // A key held long enough for the game's 20 ms ticks to see it down.
    void tap(KeySym symbol) {
        key(symbol, true);
        std::this_thread::sleep_for(150ms);
        key(symbol, false);
        std::this_thread::sleep_for(50ms);
    }
    void type(const std::string& text) {
        for (char c : text)
            tap(XStringToKeysym(std::string(1, c).c_str()));
    }
    void moveTo(int toX, int toY) {
        x = toX;
        y = toY;
        XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
        XFlush(display);
    }
    void button(unsigned number, bool down) {
        XEvent event{};
        event.xbutton.type = down ? ButtonPress : ButtonRelease;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = number;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, True, down ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(display);
    }

private:
    Display* display;
    unsigned long window;
    int x = 0;
    int y = 0;
};

// The map file as the editor writes it: a "v3" header with the title, then a record of two
// bytes for each ball. Holds one black ball with the title; the failure says what it holds.
::testing::AssertionResult holdsOneBlackBall(const std::string& path, const std::string& title) {
    const std::string map = readFile(path);
    const std::size_t records = map.find("\n\n");
    if (map.rfind("v3\n", 0) != 0 || records == std::string::npos)
        return ::testing::AssertionFailure() << path << " is no map: \"" << map << "\"";
    if (map.find("\ntitle=" + title + "\n") == std::string::npos)
        return ::testing::AssertionFailure() << path << " is not titled " << title << ":\n" << map;
    // One record after the header, whose low five bits hold the type.
    if (map.size() != records + 4 || (map.back() & 31) != 1)
        return ::testing::AssertionFailure()
               << path << " holds " << (map.size() - records - 2) / 2 << " records";
    return ::testing::AssertionSuccess();
}

TEST(EditorEndToEndTest, TheKeySequenceOpensTheEditorAndAPaintedBallIsSavedInTheCurrentFolder) {
    if (std::string(QUORBEL_EDITOR_KEYS).empty())
        GTEST_SKIP() << "built without the editor's key sequence";
    XServer x;
    TempFolder home;
    CurrentFolder inHome(home.path());
    // The software renderer shows Allegro's own window, whose title names the map; AllegroGL
    // keeps a window of its own beside it.
    std::filesystem::create_directory(home / "Quorbel");
    writeFile(home / "Quorbel/settings.txt", "debugFlag1=1\n");
    // A player already: with none the first page hands the keys to the new player's name field.
    std::filesystem::create_directory(home / "Quorbel/profiles");
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    Profile player;
    player.setDefaults();
    player.name = "Editor";
    ASSERT_TRUE(player.save(home / "Quorbel/profiles/Editor"));
    GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", x.display()}});
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u) << "no game window";
    ASSERT_TRUE(waitForWindowSize(x.display(), window, 640, 480, 30s));
    WindowInput input(x.display(), window);
    ASSERT_TRUE(input.ok());
    input.moveTo(320, 240);

    // The menu may still be loading: the sequence is typed until the editor shows its map.
    unsigned long editor = 0;
    // The pointer is moved with each try too: a move made while the game was still setting up
    // can be missed, leaving the game's pointer in the editor's edge margins, where the view
    // scrolls away from the board.
    for (int attempt = 0; attempt < 30 && !editor; ++attempt) {
        input.moveTo(330, 250);
        input.moveTo(320, 240);
        input.type(QUORBEL_EDITOR_KEYS);
        editor = findWindow(x.display(), "Level 1", 2s);
    }
    ASSERT_NE(editor, 0u) << "the editor did not open";
    EXPECT_FALSE(std::filesystem::exists("maps"));

    // And once more where it paints: a pointer in the margins would scroll the view under the
    // held button and paint a second cell. A move to where the pointer already is sends no
    // motion, so it comes from a step aside.
    input.moveTo(330, 250);
    std::this_thread::sleep_for(50ms);
    input.moveTo(320, 240);
    std::this_thread::sleep_for(50ms);
    input.type("1");
    input.button(1, true);
    std::this_thread::sleep_for(200ms);
    input.button(1, false);
    input.tap(XK_Escape);
    ASSERT_NE(findWindow(x.display(), "Quorbel", 30s), 0u) << "the editor did not end";
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));

    EXPECT_TRUE(holdsOneBlackBall("maps/map1", "Level 1"));
}

constexpr auto pageLimit = 60s;
constexpr auto endLimit = 90s;
const std::string folderName = "Quorbel/";
// A new board's own title.
const std::string firstTitle = "Level 1";

// A new player in the editor of the real game under one renderer, in a folder of the test's own
// that is also the game's current folder, where the maps go.
class EditorGameTest : public ::testing::TestWithParam<GameRenderer> {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlayerHands::available()) << "xdotool is missing: scripts/install-deps "
                                                 "installs it";
        std::filesystem::create_directories(folder);
        writeFile(folder + "settings.txt", std::string("fullscreen=0\n") + GetParam().settingsLine);
        game = std::make_unique<FirstPlayerGame>(QUORBEL_BINARY, environment(), terminal,
                                                 outputTerminal);
        ASSERT_TRUE(game->makePlayer("Tester"));
        LogFollower log(folder + "log.txt");
        PlayerHands& hands = game->hands();
        ASSERT_TRUE(clickThrough(hands, log, "gui/entry", "Play", "gui/main"));
        ASSERT_TRUE(clickThrough(hands, log, "gui/main", "Editor", "gui/editor"));
        // The editor's black shows where the pages' background did.
        const auto open = PageLayout::ofGamePage("gui/editor").middleOf("releaseAction", "editor");
        ASSERT_TRUE(open);
        for (int attempt = 0; attempt < 6 && !dark(listCorner); ++attempt) {
            hands.click(*open);
            waitUntil([&] { return dark(listCorner); }, 5s);
        }
        ASSERT_TRUE(dark(listCorner)) << "the editor did not open";
    }

    // Paints a black ball, the cursor's first type, on the cell by the middle of the board,
    // clicking again until the cell shows it. An empty cell shows nothing, and a ball is drawn
    // from its point on, as the cursor ball is from the pointer: the cell is looked at with the
    // pointer aside, away from the edges that scroll, in a frame that shows the cursor there.
    void paintABall() {
        PlayerHands& hands = game->hands();
        hands.moveTo(aside);
        ASSERT_TRUE(waitUntil([&] { return !dark(ballAt(aside)) && dark(ballAt(cell)); }, 10s))
            << "the cursor ball does not follow the pointer, or the cell is not empty";
        for (int attempt = 0; attempt < 6; ++attempt) {
            hands.click(cell);
            hands.moveTo(aside);
            if (waitUntil([&] { return !dark(ballAt(aside)) && !dark(ballAt(cell)); }, 5s))
                return;
        }
        FAIL() << "the ball was not painted";
    }

    // Opens the prompt of a setting with Ctrl and its letter, as the editor's page says: the
    // list of settings shows while Ctrl is held, and goes once the prompt is up.
    void openPrompt(const std::string& letter) {
        PlayerHands& hands = game->hands();
        hands.hold("Control_L");
        ASSERT_TRUE(waitUntil([&] { return !dark(listCorner); }, 10s)) << "no list of settings";
        hands.hold(letter);
        const bool prompted = waitUntil([&] { return dark(listCorner); }, 10s);
        hands.letGo(letter);
        hands.letGo("Control_L");
        ASSERT_TRUE(prompted) << "no prompt for " << letter;
    }

    virtual std::map<std::string, std::string> environment() const {
        return {{"APPDATA", home.path()}, {"DISPLAY", x->display()}};
    }

    std::vector<std::uint32_t> look(WindowBox box) const {
        return windowPixels(x->display(), game->window(), box.x, box.y, box.width, box.height);
    }
    // The middle of a ball drawn from the spot.
    static WindowBox ballAt(WindowSpot spot) { return {spot.x + 8, spot.y + 8, 16, 16}; }
    bool dark(WindowBox box) const {
        const auto pixels = look(box);
        return !pixels.empty() &&
               std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; });
    }
    std::string errorsText() const { return readFile(folder + "errors.txt"); }

    // What the game left behind, for a failure's message: the ends of its logs and what the
    // maps folder holds, temporaries of cut saves among them.
    std::string leftBehind() const {
        const auto tail = [](const std::string& path) {
            const auto lines = fileLines(path);
            std::string text;
            for (std::size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
                text += "  " + lines[i] + "\n";
            return text;
        };
        std::string maps;
        if (std::filesystem::is_directory(home / "maps"))
            for (const std::string& name : folderEntries(home / "maps"))
                maps += " " + name;
        return "log.txt ends:\n" + tail(folder + "log.txt") + "errors.txt ends:\n" +
               tail(folder + "errors.txt") + "maps/ holds:" + maps + "\n";
    }

    // What a close saves besides the board, as it stood before the display went.
    std::vector<platform::FileStamp> othersSaved() const {
        std::vector<platform::FileStamp> stamps;
        for (const char* name : {"settings.txt", "profiles/Tester", "profiles/Tester.prefs"})
            stamps.push_back(platform::fileStamp(folder + name));
        return stamps;
    }

    // The display went: the game ends by itself, keeps the painted board with the rest of what
    // a close keeps (each saved anew, as a file put in place), and tells a terminal that reads
    // why.
    // Ends the X server under the game, as a logout or a crash of the server does.
    void stopTheDisplay() {
        // From the moment the server is told to end: it drops the game before it is gone.
        displayStopped = std::chrono::steady_clock::now();
        x->stop();
    }

    void expectAnEndThatKeptTheBoard(const std::vector<platform::FileStamp>& before) {
        // A guard against a game that never ends: on a busy disk its saves take seconds each.
        EXPECT_EQ(game->process().waitForExit(endLimit), std::optional<int>(1))
            << "ended by signal " << game->process().endingSignal() << "\n"
            << leftBehind();
        // For the README's figures, not a check: how long the end took here.
        std::cout << "The game ended "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - displayStopped)
                         .count()
                  << " ms after its display.\n";
        const auto errors = logLines(folder + "errors.txt");
        EXPECT_NE(std::find(errors.begin(), errors.end(), lostLine()), errors.end())
            << leftBehind();
        // A disk stalled past the end's limits cuts the saves short, as the README says: what
        // the line names keeps what was saved before, and only that.
        const auto cut = std::find_if(errors.begin(), errors.end(), [](const std::string& line) {
            return line.rfind("Error: the game ended before ", 0) == 0;
        });
        const std::string named = cut == errors.end() ? "" : *cut;
        if (named.empty()) {
            const auto log = logLines(folder + "log.txt");
            EXPECT_TRUE(!log.empty() && log.back() == "Quorbel shutdown.") << leftBehind();
        } else {
            std::cout << "The end was cut short: " << named << "\n";
        }
        if (named.find("the board open in the editor") == std::string::npos)
            EXPECT_TRUE(holdsOneBlackBall(map, firstTitle)) << leftBehind();
        else
            EXPECT_FALSE(std::filesystem::exists(map)) << leftBehind();
        const char* const phrases[] = {"the settings", "the player's profile",
                                       "the player's options"};
        const auto after = othersSaved();
        for (std::size_t k = 0; k < after.size(); ++k) {
            if (named.find(phrases[k]) == std::string::npos)
                EXPECT_TRUE(after[k].exists && after[k].inode != before[k].inode)
                    << phrases[k] << " not saved anew\n"
                    << leftBehind();
            else
                EXPECT_TRUE(after[k].exists && after[k].inode == before[k].inode)
                    << phrases[k] << " not as it was\n"
                    << leftBehind();
        }
        if (terminal != home / "stderr.txt")
            return;
        const auto heard = fileLines(home / "stderr.txt");
        EXPECT_NE(std::find(heard.begin(), heard.end(), lostLine()), heard.end())
            << "the terminal heard:\n"
            << readFile(home / "stderr.txt");
    }
    // A board painted, the title's prompt open with text typed, and then the quit: the game
    // ends as when the editor is left with Escape, the prompt's text dropped, and saves what a
    // close saves.
    void expectAQuitFromThePromptToKeepTheBoardAsItWas(const std::function<void()>& quit) {
        ASSERT_NO_FATAL_FAILURE(paintABall());
        ASSERT_NO_FATAL_FAILURE(openPrompt("o"));
        const auto untyped = look(promptText);
        game->hands().type("New");
        ASSERT_TRUE(waitUntil([&] { return look(promptText) != untyped; }, 10s))
            << "the prompt shows nothing typed";
        const auto before = othersSaved();
        quit();
        // A guard against a game that never hears it: on a busy disk its saves take seconds.
        ASSERT_EQ(game->process().waitForExit(endLimit), std::optional<int>(0))
            << "ended by signal " << game->process().endingSignal() << "\n"
            << leftBehind();
        EXPECT_TRUE(holdsOneBlackBall(map, firstTitle)) << leftBehind();
        const auto log = logLines(folder + "log.txt");
        EXPECT_TRUE(!log.empty() && log.back() == "Quorbel shutdown.") << leftBehind();
        const auto after = othersSaved();
        for (std::size_t k = 0; k < after.size(); ++k)
            EXPECT_TRUE(after[k].exists && after[k].inode != before[k].inode)
                << "the settings, the profile and its options, saved anew: not " << k << "\n"
                << leftBehind();
        EXPECT_EQ(errorsText().find("Error"), std::string::npos) << errorsText();
    }

    std::string lostLine() const {
        return "Error: the X display \"" + x->display() +
               "\" went away (its X server ended or dropped the game); saving and ending.";
    }

    TempFolder home;
    CurrentFolder inHome{home.path()};
    const std::string folder = home / folderName;
    const std::string map = home / "maps/map1";
    // Where the game's standard error and output go.
    std::string terminal = home / "stderr.txt";
    std::string outputTerminal;
    std::unique_ptr<XServer> x = std::make_unique<XServer>();
    std::unique_ptr<FirstPlayerGame> game;
    std::chrono::steady_clock::time_point displayStopped;
    // A cell by the middle of a new board, and a spot away from it and from the scrolling
    // edges, in the window's pixels.
    const WindowSpot cell{320, 240};
    const WindowSpot aside{200, 150};
    // Where the first line of the list of settings shows.
    const WindowBox listCorner{0, 0, 120, 16};
    // The line under the prompt's label, where what is typed shows.
    const WindowBox promptText{200, 250, 240, 24};
};

// The editor behind frames of 100 ms, as on a display that waits for a slow retrace, typed at
// 20 ms a key: several keys come in each frame, and every tap is over before a tick sees it.
class EditorSlowFramesTest : public EditorGameTest {
protected:
    std::map<std::string, std::string> environment() const override {
        std::map<std::string, std::string> variables = EditorGameTest::environment();
        variables["QUORBEL_RETRACE_MS"] = "100";
        return variables;
    }

    // The prompt hides the cursor ball the editor draws at the pointer, left aside.
    bool prompting() const { return dark(ballAt(aside)); }

    static constexpr auto apart = 20ms;
};

TEST_P(EditorSlowFramesTest, KeysFasterThanFramesRetitleTheBoardAndATappedEscapeLeavesAPrompt) {
    ASSERT_NO_FATAL_FAILURE(paintABall());
    PlayerHands& hands = game->hands();
    const auto blackCursor = look(ballAt(aside));
    ASSERT_NO_FATAL_FAILURE(openPrompt("o"));
    // The key after Enter is the editor's, not the title's: "2" takes the next colour.
    std::vector<std::string> keys(firstTitle.size(), "BackSpace");
    keys.insert(keys.end(), {"H", "e", "l", "l", "o", "Return", "2"});
    hands.keys(keys, apart);
    ASSERT_TRUE(waitUntil([&] { return !prompting(); }, 10s)) << "the prompt missed its Enter";
    EXPECT_TRUE(waitUntil([&] { return look(ballAt(aside)) != blackCursor; }, 10s))
        << "the key after Enter never reached the editor";
    ASSERT_NO_FATAL_FAILURE(openPrompt("o"));
    hands.keys({"y", "Escape"}, apart);
    ASSERT_TRUE(waitUntil([&] { return !prompting(); }, 10s))
        << "a tapped Escape left the prompt open";
    // Escape leaves the editor, which keeps the board.
    hands.keys({"Escape"}, apart);
    ASSERT_TRUE(waitForFileText(map, "title=", 10s)) << "no map saved on leaving";
    closeWindow(x->display(), game->window());
    EXPECT_EQ(game->process().waitForExit(pageLimit), std::optional<int>(0));
    EXPECT_TRUE(holdsOneBlackBall(map, "Hello"));
    EXPECT_EQ(errorsText().find("Error"), std::string::npos) << errorsText();
}

TEST_P(EditorGameTest, ALostDisplayEndsTheGameAndKeepsThePaintedBoard) {
    ASSERT_NO_FATAL_FAILURE(paintABall());
    const auto before = othersSaved();
    stopTheDisplay();
    expectAnEndThatKeptTheBoard(before);
}

TEST_P(EditorGameTest, ALostDisplayWithEscapeHeldInAPromptEndsTheGameAndKeepsTheBoard) {
    ASSERT_NO_FATAL_FAILURE(paintABall());
    ASSERT_NO_FATAL_FAILURE(openPrompt("o"));
    PlayerHands& hands = game->hands();
    hands.type("x");
    // Escape held: the prompt waits for it to come up, which no display will ever say.
    hands.hold("Escape");
    std::this_thread::sleep_for(500ms);
    const auto before = othersSaved();
    stopTheDisplay();
    expectAnEndThatKeptTheBoard(before);
}

TEST_P(EditorGameTest, KillingTheGameWhileThePromptWaitsEndsItKeepingTheBoardAsItWas) {
    expectAQuitFromThePromptToKeepTheBoardAsItWas([this] { game->process().signal(SIGTERM); });
}

TEST_P(EditorGameTest, TheCloseButtonWhileThePromptWaitsEndsTheGameKeepingTheBoardAsItWas) {
    expectAQuitFromThePromptToKeepTheBoardAsItWas(
        [this] { closeWindow(x->display(), game->window()); });
}

// Standard error and output on a pipe that is full and that nobody reads, as when the game was
// started from a terminal that went away with the display.
class EditorOnASilentTerminalTest : public EditorGameTest {
protected:
    EditorOnASilentTerminalTest() {
        terminal = outputTerminal = home / "terminal";
        if (mkfifo(terminal.c_str(), 0600) != 0)
            return;
        reader = open(terminal.c_str(), O_RDONLY | O_NONBLOCK);
        writer = open(terminal.c_str(), O_WRONLY | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (writer >= 0 && write(writer, block.data(), block.size()) > 0) {
        }
    }
    ~EditorOnASilentTerminalTest() override {
        if (writer >= 0)
            close(writer);
        if (reader >= 0)
            close(reader);
    }

    int reader = -1;
    int writer = -1;
};

TEST_P(EditorOnASilentTerminalTest, ALostDisplayKeepsTheBoard) {
    ASSERT_GE(writer, 0) << "no full pipe";
    ASSERT_NO_FATAL_FAILURE(paintABall());
    const auto before = othersSaved();
    stopTheDisplay();
    expectAnEndThatKeptTheBoard(before);
}

INSTANTIATE_TEST_SUITE_P(EachRenderer, EditorGameTest, ::testing::ValuesIn(gameRenderers),
                         gameRendererName);
INSTANTIATE_TEST_SUITE_P(EachRenderer, EditorOnASilentTerminalTest,
                         ::testing::ValuesIn(gameRenderers), gameRendererName);
INSTANTIATE_TEST_SUITE_P(EachRenderer, EditorSlowFramesTest, ::testing::ValuesIn(gameRenderers),
                         gameRendererName);

} // namespace editor_e2e
