// The X server going away under a running game. Xlib's own answer is exit(), whose handlers
// then wait for good on locks the frame in progress holds, keeping the process and its folder
// lock alive; this ends the game instead.
#pragma once

namespace platform {

// Called once, from the main thread. When any X connection of the process finds its server
// gone, `ending` runs once and the process ends with exit code 1 without exit handlers: a
// thread that finds it outside the main thread leaves the ending to the main thread's next
// endIfDisplayLost, or does it itself when the main thread is held inside the display.
// `ending` must not use the display.
void endOnLostDisplay(void (*ending)());

// The main thread between frames: ends the game here once another thread found the display
// gone, so that the ending never runs beside the main thread's own work.
void endIfDisplayLost();

} // namespace platform
