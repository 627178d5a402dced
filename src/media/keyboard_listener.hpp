// Hands raw key presses from Allegro's keyboard buffer to the objects that asked for them.
#pragma once

#include <deque>
#include <map>
#include <string>

// Registers for scancodes or characters; a key goes to the listener that registered for it
// last. Main thread only.
class KeyListener {
public:
    KeyListener() = default;
    // Leaves every registry it is in.
    ~KeyListener();
    KeyListener(const KeyListener&) = delete;
    KeyListener& operator=(const KeyListener&) = delete;

    void listenScancode(int scancode);
    void listenChar(char c);
    void listenChars(const std::string& text);
    // Removes one registration, the newest, for the key; nothing when there is none.
    void ignoreScancode(int scancode);
    void ignoreChar(char c);
    void ignoreChars(const std::string& text);

    // Drain the keyboard buffer first, then tell whether something is queued here.
    bool hasScancode();
    bool hasChar();
    // The oldest queued scancode, or 0 when none is queued.
    int popScancode();

    std::deque<char> chars;
    std::deque<int> scancodes;
};

// Per key, its listeners, newest first; only the first receives the key.
extern std::map<int, std::deque<KeyListener*>> scancodeListeners;
extern std::map<char, std::deque<KeyListener*>> charListeners;

// Reads every key of Allegro's buffer and queues it with its listeners; a key nobody listens
// for is dropped.
void pollKeyboard();
