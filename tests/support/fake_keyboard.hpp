// Keys for Allegro's keyboard functions in place of a keyboard, for the editor and its prompt.
// When none is waiting, each poll runs the next scripted action: what the player does while a
// prompt waits, or while a tick reads the keys.
#pragma once

#include <allegro.h>

#include <deque>
#include <functional>
#include <string>

namespace fake_keyboard {

inline std::deque<int> pendingKeys;
inline std::deque<std::function<void()>> whenIdle;

inline int keypressed() {
    if (pendingKeys.empty() && !whenIdle.empty()) {
        auto action = std::move(whenIdle.front());
        whenIdle.pop_front();
        action();
    }
    return !pendingKeys.empty();
}

inline int readkey() {
    const int pressed = pendingKeys.front();
    pendingKeys.pop_front();
    return pressed;
}

// Takes Allegro's keyboard functions over, with nothing waiting.
inline void install() {
    pendingKeys.clear();
    whenIdle.clear();
    install_keyboard_hooks(keypressed, readkey);
}

inline int keyOf(int scancode, int character) {
    return scancode << 8 | character;
}

// Keys as Allegro buffers them.
inline int typedKey(char c) {
    return keyOf(0, (unsigned char)c);
}
inline int enterKey() {
    return keyOf(KEY_ENTER, '\r');
}
inline int backspaceKey() {
    return keyOf(KEY_BACKSPACE, 8);
}
inline int escapeKey() {
    return keyOf(KEY_ESC, 27);
}

// Queues the keys that erase a prompt's old text and type the new.
inline void typeOver(const std::string& text) {
    for (int i = 0; i < 12; ++i)
        pendingKeys.push_back(backspaceKey());
    for (char c : text)
        pendingKeys.push_back(typedKey(c));
}

// Queues an answer for the next prompt: the old text erased, the new typed, then Enter
// pressed, with the letter that opened the prompt let go.
inline void answer(const std::string& text, int letter = 0) {
    typeOver(text);
    whenIdle.push_back([letter] {
        key[KEY_ENTER] = 1;
        key[letter] = 0;
        pendingKeys.push_back(enterKey());
    });
}

} // namespace fake_keyboard
