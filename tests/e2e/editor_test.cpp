// The level editor in the real game: opened from the menu by its hidden key sequence, a ball
// painted with the mouse, left with Escape, and the map found on disk.
#include "core/profile.hpp"
#include "support/current_folder.hpp"
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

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

    const std::string map = readFile("maps/map1");
    ASSERT_EQ(map.rfind("v3\n", 0), 0u) << map;
    const std::size_t records = map.find("\n\n");
    ASSERT_NE(records, std::string::npos);
    // One black ball after the header: its record's low five bits hold the type.
    ASSERT_EQ(map.size(), records + 4);
    EXPECT_EQ(map.back() & 31, 1);
    EXPECT_NE(map.find("\ntitle=Level 1\n"), std::string::npos);
}

} // namespace
