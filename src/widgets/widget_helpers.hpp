// What the menu widgets share: the pointer as a page sees it, the key buffer one key a tick,
// the double click, finding a page's widget by type, the menu sounds and the profiles folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Gui;
class Widget;

namespace widgets {

struct Point {
    int x = 0;
    int y = 0;
};

// The pointer and its buttons and wheel come from the page's input pass while one runs, as it
// read them; outside a pass from a fresh look.

// The pointer on the 640x480 design screen less the origin the widget was last drawn at.
Point designPointer(int originX, int originY);

// The mouse buttons held, bit 0 the first.
int mouseButtonsHeld();

// Whether a mouse button is held.
bool mouseButtonDown();

// The mouse wheel's position.
int mouseWheelPosition();

// Takes at most one key from the buffer: false when none waits. A key taken is gone for the
// widgets that tick later.
bool takeKey(int& key);
inline int scancodeOf(int key) {
    return key >> 8;
}

// Allegro's scancodes as the widgets read them.
enum Scancode {
    keyBackspace = 63,
    keyTab = 64,
    keyEnter = 67,
    keyHome = 78,
    keyEnd = 79,
    keyDel = 77,
    keyLeft = 82,
    keyRight = 83,
    keyUp = 84,
    keyDown = 85
};

// Empties the key buffer.
void clearKeys();

// A second release within 549 ms of the one before, counted on the frame clock so a wrap
// of the 32-bit milliseconds still measures right.
inline bool isDoubleClick(std::uint32_t lastRelease, std::uint32_t now) {
    return std::uint32_t(now - lastRelease) <= 549;
}
// The frame clock in milliseconds.
std::uint32_t frameMillis();

// The first widget of the page, in line order, that is a T; null when the page has none or
// is null. Types are not related by name: a MiniButton is no Button.
template <typename T> T* firstWidgetOf(Gui* page);

// The first widget of the page whose attribute key equals value, read without adding the
// key to any widget; null when none.
Widget* firstWidgetWith(Gui* page, const std::string& key, const std::string& value);

// Plays a menu sound at the middle, full volume, normal pitch; a name without a sound plays
// nothing. Tests hear them through the listener.
void playMenuSound(const std::string& name);
void setMenuSoundListener(std::function<void(const std::string&)> listener);

// Every name in the profiles folder, unordered, "." and ".." and sub-folders included: the
// caller tries each as a profile and skips what does not load.
void forEachProfileFile(const std::function<void(const std::string& path)>& visit);

} // namespace widgets

#include "gui/gui.hpp"

template <typename T> T* widgets::firstWidgetOf(Gui* page) {
    if (!page)
        return nullptr;
    for (const auto& widget : page->widgets)
        if (T* found = dynamic_cast<T*>(widget.get()))
            return found;
    return nullptr;
}
