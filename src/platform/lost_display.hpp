// The X server going away under a running game. Xlib's own answer is exit(), whose handlers
// then wait for good on locks the frame in progress holds, keeping the process and its folder
// lock alive; this ends the game instead.
#pragma once

namespace platform {

// Called once, from the main thread. When any X connection of the process finds its server
// gone, `ending` runs once and the process ends with exit code 1 without exit handlers. The
// main thread runs it at the next edge of a DisplayCall; the thread that found the display
// gone runs it only while the main thread stays inside one, held there by a lock that thread
// holds. `ending` must not use the display.
void endOnLostDisplay(void (*ending)());

// Marks a call of the main thread into the display, or a wait on a thread that uses it: the
// only place where the main thread can be held by a lock of the thread that found the display
// gone, and so the only place the ending may run beside it. Nothing inside may change what the
// ending saves. Once the display is known gone, the main thread ends the game on entering or
// leaving one; a main thread whose call the finding thread took over goes no further.
// Nothing is marked on other threads, or before endOnLostDisplay.
class DisplayCall {
public:
    DisplayCall();
    ~DisplayCall();
    DisplayCall(const DisplayCall&) = delete;
    DisplayCall& operator=(const DisplayCall&) = delete;

private:
    bool counted = false;
    bool outermost = false;
};

} // namespace platform
