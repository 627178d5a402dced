/*
 * Tests how keys are handed to KeyListener objects, with Allegro's keyboard replaced by two hooks
 * that serve pendingKeys. A scancode goes to the newest listener of it; when that one ignores the
 * key or is destroyed, the key falls back to the older one. A key's scancode and character may go
 * to different listeners. Each registration counts separately.
 */
#include "media/keyboard_listener.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <deque>

namespace {

// Keys handed to Allegro's keyboard functions in place of a real keyboard.
std::deque<int> pendingKeys;

int fakeKeypressed() {
    return !pendingKeys.empty();
}

// Pops the front without a check, so it must only be called after fakeKeypressed has returned
// true.
int fakeReadkey() {
    const int key = pendingKeys.front();
    pendingKeys.pop_front();
    return key;
}

// Packs a key as readkey does: scancode in the high byte, character in the low byte. The cast
// keeps characters above 127 from spreading sign bits into the scancode.
int key(int scancode, char c) {
    return scancode << 8 | (unsigned char)c;
}

class KeyListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        install_keyboard_hooks(fakeKeypressed, fakeReadkey);
        // Clearing keeps keys left over from an earlier test out of this one.
        pendingKeys.clear();
    }
    void TearDown() override { allegro_exit(); }
};

TEST_F(KeyListenerTest, TheNewestListenerOfAKeyGetsIt) {
    KeyListener older;
    older.listenScancode(KEY_ENTER);
    {
        KeyListener newer;
        newer.listenScancode(KEY_ENTER);
        pendingKeys = {key(KEY_ENTER, '\r')};
        EXPECT_FALSE(older.hasScancode());
        EXPECT_EQ(newer.popScancode(), KEY_ENTER);
        // With nothing more queued, popScancode gives 0.
        EXPECT_EQ(newer.popScancode(), 0);

        newer.ignoreScancode(KEY_ENTER);
        pendingKeys = {key(KEY_ENTER, '\r')};
        EXPECT_TRUE(older.hasScancode());
        EXPECT_EQ(older.popScancode(), KEY_ENTER);
        newer.listenScancode(KEY_ENTER);
    }
    // A destroyed listener leaves the registry; the older one gets the key again.
    pendingKeys = {key(KEY_ENTER, '\r'), key(KEY_ESC, 27)};
    EXPECT_TRUE(older.hasScancode());
    EXPECT_EQ(older.scancodes, std::deque<int>{KEY_ENTER});
    EXPECT_TRUE(pendingKeys.empty()); // the Escape nobody wanted is gone too
}

TEST_F(KeyListenerTest, ScancodeAndCharacterOfOneKeyMayGoToDifferentListeners) {
    KeyListener byScancode;
    KeyListener byChar;
    byScancode.listenScancode(KEY_SPACE);
    byChar.listenChars("x ");
    // The last key has scancode 0, yet its character still reaches byChar.
    pendingKeys = {key(KEY_SPACE, ' '), key(KEY_X, 'x'), key(0, ' ')};
    pollKeyboard();
    EXPECT_EQ(byScancode.scancodes, std::deque<int>{KEY_SPACE});
    EXPECT_EQ(byChar.chars, (std::deque<char>{' ', 'x', ' '}));
    EXPECT_TRUE(byChar.scancodes.empty());
    EXPECT_TRUE(byScancode.chars.empty());

    byChar.ignoreChars("x ");
    pendingKeys = {key(KEY_X, 'x')};
    // ignoreChars stops new characters, but the three already queued stay, and the pending 'x'
    // adds none.
    EXPECT_TRUE(byChar.hasChar()); // still holds what was queued before
    EXPECT_EQ(byChar.chars.size(), 3u);
}

TEST_F(KeyListenerTest, ARegistrationIgnoredOnceLeavesTheOtherInPlace) {
    KeyListener listener;
    listener.listenScancode(KEY_ENTER_PAD);
    listener.listenScancode(KEY_ENTER_PAD);
    listener.ignoreScancode(KEY_ENTER_PAD);
    listener.ignoreScancode(KEY_F1); // never listened for: nothing happens
    // Listening twice registered the listener twice; one ignore removed only one entry, so the key
    // still reaches it.
    EXPECT_EQ(scancodeListeners[KEY_ENTER_PAD].size(), 1u);
    pendingKeys = {key(KEY_ENTER_PAD, '\r')};
    EXPECT_TRUE(listener.hasScancode());
}

} // namespace
