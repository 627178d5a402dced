// The X server going away under a running game. Xlib's own answer is exit(), whose handlers
// then wait for good on locks the frame in progress holds, keeping the process and its folder
// lock alive; this ends the game instead.
#pragma once

namespace platform {

// How the game ends: with what a close saves, or without it when the main thread could not be
// met at a place where it changes nothing, so that saving would race its own changes.
enum class LostDisplayEnding { saving, withoutSaving };

// Called once, from the main thread. When any X connection of the process finds its server
// gone, `ending` runs once and the process ends with exit code 1 without exit handlers:
// - saving, on the main thread at the next edge of a DisplayCall, or on the thread that found
//   the display gone while the main thread stays inside one, held by a lock that thread holds;
// - withoutSaving, on the finding thread, when the main thread crossed no edge for seconds
//   (stuck outside any DisplayCall, or in a call into the display nothing marked).
// An ending that does not return within seconds is cut short. `ending` must not use the display.
void endOnLostDisplay(void (*ending)(LostDisplayEnding));

// Marks a place of the main thread that changes nothing and where it may be held by a lock of
// the thread that found the display gone: a call into the display, or a wait (a rest, a lock
// another thread holds, another thread's end). The ending runs beside the main thread only while
// it stays inside one. Once the display is known gone, the main thread ends the game on entering
// or leaving one; a main thread whose call the finding thread took over goes no further.
// Nested marks count as the outermost one. Nothing is marked on other threads, or before
// endOnLostDisplay.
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

// A wait of the main thread, marked as a display call is.
using MainThreadWait = DisplayCall;

} // namespace platform
