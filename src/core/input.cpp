/*
 * Answers the game's questions about the pointer, the keys and the screen mode through a
 * ScreenSeam, by default straight from Allegro's globals, and converts pointer positions between
 * mode pixels and the design screen. The release latch shares atomic flags with the wheel
 * callback, which Allegro calls on its input thread. clearReleaseFlag arms the latch, and
 * checkReleaseFlag tests it and arms it again, installing that callback on its first call.
 */
#include "core/input.hpp"

#include "platform/lost_display.hpp"

#include <allegro.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> wheelLatch{false};
std::atomic<bool> buttonDownAtClear{false};
std::atomic<bool> wheelCallbackInstalled{false};

ScreenSeam defaultSeam;
ScreenSeam* installedSeam = nullptr;
unsigned keysRead = 0;

// Rounded away from zero, so that a mode at least as large as the design screen reads it back
// as the same point.
int modePixel(int design, int designSize, int modeSize) {
    const long long scaled = (long long)design * modeSize;
    // With an 800-wide mode, design x 1 gives (800 + 639) / 640 = 2, which designMouseX reads back
    // as 2 * 640 / 800 = 1. Plain division would give 1, which reads back as 0.
    const long long away = scaled >= 0 ? scaled + designSize - 1 : scaled - designSize + 1;
    return int(away / designSize);
}

} // namespace

void mouseWheelCallback(int flags) {
    if (flags & MOUSE_FLAG_MOVE_Z)
        wheelLatch = true;
}

void clearReleaseFlag() {
    wheelLatch = false;
    buttonDownAtClear = screenSeam().mouseButtons() != 0;
}

bool checkReleaseFlag() {
    // The exchange lets only the first caller install the callback, even when two threads call at
    // once.
    if (!wheelCallbackInstalled.exchange(true))
        mouse_callback = mouseWheelCallback;
    // One look serves the test and the arming, and the wheel's latch is taken as it is
    // cleared: a release or a turn between two looks would be lost.
    const bool turned = wheelLatch.exchange(false);
    const bool down = screenSeam().mouseButtons() != 0;
    const bool released = turned || (buttonDownAtClear && !down);
    buttonDownAtClear = down;
    return released;
}

void setMousePosition(int x, int y) {
    const platform::DisplayCall call;
    position_mouse(x, y);
}

void ScreenSeam::setMousePosition(int x, int y) {
    ::setMousePosition(x, y);
}

int ScreenSeam::modeWidth() {
    // Allegro's screen stays null until a mode is set.
    return screen ? SCREEN_W : 640;
}

int ScreenSeam::modeHeight() {
    return screen ? SCREEN_H : 480;
}

int ScreenSeam::mouseX() {
    return mouse_x;
}

int ScreenSeam::mouseY() {
    return mouse_y;
}

int ScreenSeam::mouseButtons() {
    return mouse_b;
}

int ScreenSeam::mouseWheel() {
    return mouse_z;
}

PointerReading ScreenSeam::readPointer() {
    PointerReading reading;
    reading.x = mouseX();
    reading.y = mouseY();
    reading.buttons = mouseButtons();
    reading.wheel = mouseWheel();
    // Truncating division: pixel 799 of an 800-wide mode is design 639.
    reading.designX = reading.x * designWidth / modeWidth();
    reading.designY = reading.y * designHeight / modeHeight();
    return reading;
}

int ScreenSeam::designMouseX() {
    return mouseX() * designWidth / modeWidth();
}

int ScreenSeam::designMouseY() {
    return mouseY() * designHeight / modeHeight();
}

void ScreenSeam::setDesignMousePosition(int x, int y) {
    setMousePosition(modePixel(x, designWidth, modeWidth()),
                     modePixel(y, designHeight, modeHeight()));
}

bool ScreenSeam::keyHeld(int scancode) {
    return key[scancode] != 0;
}

bool ScreenSeam::keyPressed() {
    return keyboard_driver && keypressed();
}

int ScreenSeam::readKey() {
    // Counted here rather than in nextKey, so a seam that overrides nextKey is still counted.
    ++keysRead;
    return nextKey();
}

int ScreenSeam::nextKey() {
    return keyboard_driver ? readkey() : 0;
}

void ScreenSeam::clearKeys() {
    if (keyboard_driver)
        clear_keybuf();
}

unsigned keysReadCount() {
    return keysRead;
}

ScreenSeam& screenSeam() {
    return installedSeam ? *installedSeam : defaultSeam;
}

void setScreenSeam(ScreenSeam* seam) {
    installedSeam = seam;
}

bool isLittleEndian() {
    const int value = 255;
    unsigned char first;
    // The first byte of 255 in memory is 0xff on a little-endian machine and 0 on a big-endian
    // one.
    std::memcpy(&first, &value, 1);
    return first != 0;
}

// Reverses the byte order: 0x11223344 becomes 0x44332211.
std::uint32_t swapBytes32(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000ff00u) | ((value << 8) & 0x00ff0000u) |
           (value << 24);
}
