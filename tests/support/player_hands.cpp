/*
 * Drives the game's X window as a player would, through the xdotool program, and reads its pixels
 * back with Xlib. Each input runs one xdotool process with DISPLAY set to the test's display and
 * waits up to 30 seconds for it. A missing tool or a failed run adds a test failure but does not
 * stop the test. LogFollower and waitUntil poll the game's log or any condition every 50 ms until
 * a deadline.
 */
#include "support/player_hands.hpp"

#include "support/game_process.hpp"
#include "support/png_file.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "support/quiet_x_errors.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for a tick to see the button down behind a slow frame on a busy machine; a
// double click holds shorter, its two releases must come within 550 ms.
const char* const holdSeconds = "0.3";
// Down 0.12 s, up, wait 0.12 s, then again: the two releases come about 0.24 s apart, well inside
// the 550 ms.
const char* const doubleClickHoldSeconds = "0.12";
const char* const typeDelayMillis = "120";

// Searches PATH for an executable file named `name`, using /usr/bin:/bin when PATH is unset; it
// returns an empty string when none is found.
std::string program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        // Empty entries, as in "/usr/bin::/bin", are skipped rather than taken as the current
        // folder.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

} // namespace

PlayerHands::PlayerHands(std::string display, unsigned long window)
    : display(std::move(display)), window(window), windowId(std::to_string(window)) {}

bool PlayerHands::available() {
    return !program("xdotool").empty();
}

void PlayerHands::run(std::vector<std::string> arguments) {
    const std::string xdotool = program("xdotool");
    if (xdotool.empty()) {
        ADD_FAILURE() << "xdotool is not installed (scripts/install-deps installs it)";
        return;
    }
    GameProcess tool(xdotool, arguments, {{"DISPLAY", display}});
    const std::optional<int> code = tool.waitForExit(30s);
    // A timeout gives no exit code, which fails this comparison just as a non-zero code does.
    if (code != std::optional<int>(0)) {
        std::string line;
        for (const std::string& argument : arguments)
            line += " " + argument;
        ADD_FAILURE() << "xdotool" << line << " failed";
    }
}

std::vector<std::string> PlayerHands::moveArguments(WindowSpot spot) const {
    // With --window the coordinates are relative to the game window, so spots are window pixels,
    // not screen ones.
    return {"mousemove", "--window", windowId, std::to_string(spot.x), std::to_string(spot.y)};
}

void PlayerHands::moveTo(WindowSpot spot) {
    run(moveArguments(spot));
}

void PlayerHands::click(WindowSpot spot) {
    std::vector<std::string> arguments = moveArguments(spot);
    // One xdotool call moves, presses, holds and releases, so no process start-up falls between
    // the steps.
    for (const char* word : {"mousedown", "1", "sleep", holdSeconds, "mouseup", "1"})
        arguments.emplace_back(word);
    run(arguments);
}

void PlayerHands::doubleClick(WindowSpot spot) {
    std::vector<std::string> arguments = moveArguments(spot);
    for (int i = 0; i < 2; ++i) {
        for (const char* word : {"mousedown", "1", "sleep", doubleClickHoldSeconds, "mouseup", "1",
                                 "sleep", doubleClickHoldSeconds})
            arguments.emplace_back(word);
    }
    run(arguments);
}

void PlayerHands::type(const std::string& text) {
    run({"type", "--delay", typeDelayMillis, text});
}

void PlayerHands::key(const std::string& keyName) {
    run({"key", "--delay", typeDelayMillis, keyName});
}

void PlayerHands::keys(const std::vector<std::string>& keyNames, std::chrono::milliseconds apart) {
    std::vector<std::string> arguments{"key", "--delay", std::to_string(apart.count())};
    arguments.insert(arguments.end(), keyNames.begin(), keyNames.end());
    run(arguments);
}

void PlayerHands::press(const std::string& keyName) {
    // The key is held 0.3 s like a click's button, so a tick behind a slow frame still sees it
    // down.
    run({"keydown", keyName, "sleep", holdSeconds, "keyup", keyName});
}

void PlayerHands::hold(const std::string& keyName) {
    run({"keydown", keyName});
}

void PlayerHands::letGo(const std::string& keyName) {
    run({"keyup", keyName});
}

std::vector<std::uint32_t> PlayerHands::look(WindowBox box) {
    // Parks the pointer at the bottom-right of the 640x480 window so that it isn't over the box
    // being read.
    moveTo({635, 475});
    return windowPixels(display, window, box.x, box.y, box.width, box.height);
}

std::vector<std::uint32_t> PlayerHands::settledLook(WindowBox box,
                                                    std::chrono::milliseconds limit) {
    std::vector<std::uint32_t> seen = look(box);
    int alike = 1;
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    // Reads every 250 ms until three reads in a row are equal or the limit passes, and returns the
    // last read either way. The caller can't tell a settled look from a timed-out one.
    while (alike < 3 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(250ms);
        std::vector<std::uint32_t> next = look(box);
        // A change restarts the count at 1, which counts the new read itself.
        alike = next == seen ? alike + 1 : 1;
        seen = std::move(next);
    }
    return seen;
}

std::vector<std::uint32_t> windowPixels(const std::string& displayName, unsigned long window, int x,
                                        int y, int width, int height) {
    const QuietXErrors quiet;
    Display* display = XOpenDisplay(displayName.c_str());
    // With no display the result is empty, the same as a failed XGetImage.
    if (!display)
        return {};
    std::vector<std::uint32_t> pixels;
    XImage* image =
        XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(std::size_t(width) * std::size_t(height));
        // Pixels go row by row from the top, each masked to its low 24 bits, giving width·height
        // entries.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back(std::uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

bool saveWindowPicture(const std::string& displayName, unsigned long window,
                       const std::string& path) {
    const QuietXErrors quiet;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display, window, &attributes);
    XCloseDisplay(display);
    if (!known)
        return false;
    const std::vector<std::uint32_t> pixels =
        windowPixels(displayName, window, 0, 0, attributes.width, attributes.height);
    if (pixels.empty())
        return false;
    return savePng(path, pixels, attributes.width, attributes.height);
}

bool LogFollower::waitFor(const std::string& text, std::chrono::seconds limit) {
    return waitUntil(
        [&] {
            const std::string log = readFile(path);
            // The search starts at the mark; min keeps the start in range when the file is now
            // shorter than the mark.
            const std::size_t at = log.find(text, std::min(readFrom, log.size()));
            if (at == std::string::npos)
                return false;
            const std::size_t lineEnd = log.find('\n', at);
            // The mark moves past the whole matched line, so any later text on that same line is
            // skipped too.
            readFrom = lineEnd == std::string::npos ? log.size() : lineEnd + 1;
            return true;
        },
        limit);
}

std::string LogFollower::text() const {
    return readFile(path);
}

// The condition runs at least once, even with a zero limit. The deadline is checked only after a
// failed check, so a condition that turns true just past the deadline can still count.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}
