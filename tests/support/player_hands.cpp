#include "support/player_hands.hpp"

#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "support/quiet_x_errors.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for a tick to see the button down behind a slow frame on a busy machine; a
// double click holds shorter, its two releases must come within 550 ms.
const char* const holdSeconds = "0.3";
const char* const doubleClickHoldSeconds = "0.12";
const char* const typeDelayMillis = "120";

std::string program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// PNG without compression: stored deflate blocks need no library and any viewer reads them.
class PngWriter {
public:
    static std::string encode(const std::vector<std::uint32_t>& pixels, int width, int height) {
        std::string rows;
        rows.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
        for (int y = 0; y < height; ++y) {
            rows += '\0';
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p =
                    pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                rows += char((p >> 16) & 0xFF);
                rows += char((p >> 8) & 0xFF);
                rows += char(p & 0xFF);
            }
        }
        std::string header;
        appendBig(header, std::uint32_t(width));
        appendBig(header, std::uint32_t(height));
        header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
        std::string out("\x89PNG\r\n\x1a\n", 8);
        chunk(out, "IHDR", header);
        chunk(out, "IDAT", storedZlib(rows));
        chunk(out, "IEND", "");
        return out;
    }

private:
    static void appendBig(std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xFF);
    }

    static std::uint32_t crc(const std::string& bytes) {
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char byte : bytes)
            c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    }

    static void chunk(std::string& out, const char* type, const std::string& data) {
        appendBig(out, std::uint32_t(data.size()));
        const std::string body = type + data;
        out += body;
        appendBig(out, crc(body));
    }

    static std::string storedZlib(const std::string& data) {
        std::string out("\x78\x01", 2);
        std::size_t at = 0;
        do {
            const std::size_t size = std::min<std::size_t>(65535, data.size() - at);
            const bool last = at + size == data.size();
            out += char(last ? 1 : 0);
            out += char(size & 0xFF);
            out += char(size >> 8);
            out += char(~size & 0xFF);
            out += char((~size >> 8) & 0xFF);
            out.append(data, at, size);
            at += size;
        } while (at < data.size());
        std::uint32_t a = 1, b = 0;
        for (unsigned char byte : data) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        appendBig(out, (b << 16) | a);
        return out;
    }
};

} // namespace

PlayerHands::PlayerHands(std::string display, unsigned long window)
    : display(std::move(display)), windowId(std::to_string(window)) {}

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
    if (code != std::optional<int>(0)) {
        std::string line;
        for (const std::string& argument : arguments)
            line += " " + argument;
        ADD_FAILURE() << "xdotool" << line << " failed";
    }
}

std::vector<std::string> PlayerHands::moveArguments(WindowSpot spot) const {
    return {"mousemove", "--window", windowId, std::to_string(spot.x), std::to_string(spot.y)};
}

void PlayerHands::moveTo(WindowSpot spot) {
    run(moveArguments(spot));
}

void PlayerHands::click(WindowSpot spot) {
    std::vector<std::string> arguments = moveArguments(spot);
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

std::vector<std::uint32_t> windowPixels(const std::string& displayName, unsigned long window, int x,
                                        int y, int width, int height) {
    const QuietXErrors quiet;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return {};
    std::vector<std::uint32_t> pixels;
    XImage* image =
        XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(std::size_t(width) * std::size_t(height));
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
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << PngWriter::encode(pixels, attributes.width, attributes.height);
    return bool(file);
}

bool LogFollower::waitFor(const std::string& text, std::chrono::seconds limit) {
    return waitUntil(
        [&] {
            const std::string log = readFile(path);
            const std::size_t at = log.find(text, std::min(readFrom, log.size()));
            if (at == std::string::npos)
                return false;
            const std::size_t lineEnd = log.find('\n', at);
            readFrom = lineEnd == std::string::npos ? log.size() : lineEnd + 1;
            return true;
        },
        limit);
}

std::string LogFollower::text() const {
    return readFile(path);
}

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
