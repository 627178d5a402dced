/*
 * Routes each key read from Allegro's buffer to one listener, through two global registries that
 * map a scancode or a character to its listeners, newest first. Listening pushes a listener to the
 * front, ignoring removes its newest entry, and destruction removes all of its entries. Keys are
 * read only when pollKeyboard runs, which hasScancode and hasChar do first.
 */
#include "media/keyboard_listener.hpp"

#include <allegro.h>

#include <algorithm>

std::map<int, std::deque<KeyListener*>> scancodeListeners;
std::map<char, std::deque<KeyListener*>> charListeners;

namespace {

template <typename Key>
void removeFirst(std::map<Key, std::deque<KeyListener*>>& registry, Key key,
                 KeyListener* listener) {
    const auto entry = registry.find(key);
    if (entry == registry.end())
        return;
    std::deque<KeyListener*>& listeners = entry->second;
    // std::find stops at the first match, which is the newest registration because listening
    // pushes to the front.
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

template <typename Key>
void removeEverywhere(std::map<Key, std::deque<KeyListener*>>& registry, KeyListener* listener) {
    // Erase and remove drop every entry of the listener, duplicates included.
    for (auto& [key, listeners] : registry)
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

template <typename Key>
KeyListener* firstListener(const std::map<Key, std::deque<KeyListener*>>& registry, Key key) {
    const auto entry = registry.find(key);
    // Ignoring leaves an empty deque in the map, which counts as no listener.
    return entry == registry.end() || entry->second.empty() ? nullptr : entry->second.front();
}

} // namespace

KeyListener::~KeyListener() {
    removeEverywhere(charListeners, this);
    removeEverywhere(scancodeListeners, this);
}

void KeyListener::listenScancode(int scancode) {
    // Registering twice gives two entries, so after one ignore the listener still gets the key.
    scancodeListeners[scancode].push_front(this);
}

void KeyListener::listenChar(char c) {
    charListeners[c].push_front(this);
}

void KeyListener::listenChars(const std::string& text) {
    for (const char c : text)
        listenChar(c);
}

void KeyListener::ignoreScancode(int scancode) {
    removeFirst(scancodeListeners, scancode, this);
}

void KeyListener::ignoreChar(char c) {
    removeFirst(charListeners, c, this);
}

void KeyListener::ignoreChars(const std::string& text) {
    for (const char c : text)
        ignoreChar(c);
}

bool KeyListener::hasScancode() {
    pollKeyboard();
    return !scancodes.empty();
}

bool KeyListener::hasChar() {
    pollKeyboard();
    return !chars.empty();
}

int KeyListener::popScancode() {
    // Does not poll, so call hasScancode first to pick up new keys.
    if (scancodes.empty())
        return 0;
    const int scancode = scancodes.front();
    scancodes.pop_front();
    return scancode;
}

void pollKeyboard() {
    while (keypressed()) {
        const int key = readkey();
        // readkey puts the scancode in the high byte and the character in the low one: 0x1E61
        // gives scancode 0x1E and character a.
        const int scancode = key >> 8;
        const char c = char(key & 0xff);
        if (scancode != 0)
            if (KeyListener* listener = firstListener(scancodeListeners, scancode))
                listener->scancodes.push_back(scancode);
        // The scancode and the character of one press may go to two different listeners.
        if (c != 0)
            if (KeyListener* listener = firstListener(charListeners, c))
                listener->chars.push_back(c);
    }
}
