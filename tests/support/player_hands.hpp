// A player at the real game's window: pointer and keys through xdotool (real input, as a
// desk would send it), pictures of what the window shows, and the marks the game leaves in
// its log. Everything waits by polling with a limit; nothing sleeps for a result.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WindowSpot {
    int x = 0;
    int y = 0;
};

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class PlayerHands {
public:
    PlayerHands(std::string display, unsigned long window);

    // Whether xdotool can be run at all; the tests say so plainly when it cannot.
    static bool available();

    // Points are in the window's own pixels.
    void moveTo(WindowSpot spot);
    // The button held long enough for the game's 20 ms ticks to see it down, even when a
    // frame is slow.
    void click(WindowSpot spot);
    // Two quick clicks, well inside the game's double-click time.
    void doubleClick(WindowSpot spot);
    // Text, one key at a time; `keyName` is an X key name ("Return", "BackSpace").
    void type(const std::string& text);
    void key(const std::string& keyName);
    // Keys one after another, `apart` from each other, each let go within that time.
    void keys(const std::vector<std::string>& keyNames, std::chrono::milliseconds apart);
    // The key held down as long as a click holds the button.
    void press(const std::string& keyName);
    // A key pressed and kept down, until letGo.
    void hold(const std::string& keyName);
    void letGo(const std::string& keyName);

    // What the window shows in the box as 0xRRGGBB rows, looked at with the pointer (which the
    // game draws) parked in the window's corner; empty when it cannot be read.
    std::vector<std::uint32_t> look(WindowBox box);
    // The box's look once it has stopped changing, as a page that slides or fades in does:
    // three looks alike, a quarter second apart. A look taken mid-slide would never be seen
    // again. After `limit`, the last look.
    std::vector<std::uint32_t> settledLook(WindowBox box, std::chrono::milliseconds limit);

private:
    // Runs xdotool with the arguments; a test failure when it cannot or fails.
    void run(std::vector<std::string> arguments);
    std::vector<std::string> moveArguments(WindowSpot spot) const;

    std::string display;
    unsigned long window;
    std::string windowId;
};

// A picture of the window as the X server shows it, as an RGB PNG; false (and nothing
// written) when it cannot be read.
bool saveWindowPicture(const std::string& display, unsigned long window, const std::string& path);

// The window's pixels in a rectangle as 0xRRGGBB rows; empty when they cannot be read.
std::vector<std::uint32_t> windowPixels(const std::string& display, unsigned long window, int x,
                                        int y, int width, int height);

// Reads a log as it grows: every wait looks only past the last line it matched, so a page
// shown twice gives two marks.
class LogFollower {
public:
    explicit LogFollower(std::string path) : path(std::move(path)) {}

    // Waits for a line containing the text after the last match; false after `limit`.
    bool waitFor(const std::string& text, std::chrono::seconds limit);
    // The whole log, for failure messages.
    std::string text() const;

private:
    std::string path;
    std::size_t readFrom = 0;
};

// Polls the condition every 50 ms; false when it still fails after `limit`.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
