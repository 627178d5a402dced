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

bool isLittleEndian();
std::uint32_t swapBytes32(std::uint32_t value);
