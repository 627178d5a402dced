// The mouse release latch and small input and machine helpers.
#pragma once

#include <cstdint>

// Allegro's mouse callback: notes a turn of the wheel. Runs on Allegro's input thread.
void mouseWheelCallback(int flags);

// Arms the latch: forgets wheel turns and notes whether a mouse button is down now.
void clearReleaseFlag();

// True when the wheel turned, or the button that was down when the latch was armed is up
// again; then arms the latch anew. The first call installs mouseWheelCallback, so wheel
// turns count only from then on.
bool checkReleaseFlag();

// Moves the mouse pointer, in the screen mode's pixels.
void setMousePosition(int x, int y);

// One look at the pointer, its buttons and its wheel. A pass that acts on them takes one and
// uses it throughout: Allegro's thread changes them at any moment, and a release that fell
// between two looks would be seen by neither.
struct PointerReading {
    // In the screen mode's pixels, and on the design screen.
    int x = 0;
    int y = 0;
    int designX = 0;
    int designY = 0;
    // Bit 0 the first button.
    int buttons = 0;
    int wheel = 0;
};

// The screen the game draws on and reads the pointer in; every renderer stretches it over the
// mode.
inline constexpr int designWidth = 640;
inline constexpr int designHeight = 480;

// What play and the menus ask of the screen and the input devices: the pointer, its
// buttons and wheel, the keys held, the mode's size, the key buffer, and whether the player
// switched away from the window since the last question. The default reads Allegro's globals;
// the platform object installs its own, tests install a scripted one.
class ScreenSeam {
public:
    virtual ~ScreenSeam() = default;
    virtual void setMousePosition(int x, int y);
    // The screen mode's size; 640x480 before a mode is set.
    virtual int modeWidth();
    virtual int modeHeight();
    // Reads and clears the switch-away latch.
    virtual bool switchedAway() { return false; }

    // The pointer in the screen mode's pixels, the buttons held (bit 0 the first) and the
    // wheel's position.
    virtual int mouseX();
    virtual int mouseY();
    virtual int mouseButtons();
    virtual int mouseWheel();
    // The pointer in the design screen's pixels: where the pages, the cursor and the editor's
    // balls are drawn.
    int designMouseX();
    int designMouseY();
    // The pointer, its buttons and wheel, each looked at once.
    PointerReading readPointer();
    // Moves the pointer to a point of the design screen, onto a mode pixel that reads back as
    // that point.
    void setDesignMousePosition(int x, int y);

    // Whether the key with this scancode is down now.
    virtual bool keyHeld(int scancode);
    // Whether a key waits in the buffer.
    virtual bool keyPressed();
    // Takes the next key: scancode in the high byte, character in the low one. Counted, so a
    // reader can tell whether anyone else took a key meanwhile.
    int readKey();
    virtual void clearKeys();

protected:
    virtual int nextKey();
};

// How many keys were taken through any seam so far.
unsigned keysReadCount();

// The installed seam, or a default that moves Allegro's pointer and never switches away.
ScreenSeam& screenSeam();
// Null restores the default. The seam is the caller's and must outlive its installation.
void setScreenSeam(ScreenSeam* seam);

bool isLittleEndian();
std::uint32_t swapBytes32(std::uint32_t value);
