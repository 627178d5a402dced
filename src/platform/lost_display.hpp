// The X server going away under a running game. Xlib's own answer is exit(), whose handlers
// then wait for good on locks the frame in progress holds, keeping the process and its folder
// lock alive; this ends the game instead.
#pragma once

#include <chrono>

namespace platform {

// How the game ends: with what a close saves, or without it when the main thread could not be
// met at a place where it changes nothing, so that saving would race its own changes.
enum class LostDisplayEnding { saving, withoutSaving };

// How long each part of the end may take; the defaults are the game's.
struct LostDisplayLimits {
    // A display call the main thread stays in this long after the loss is held, not slow.
    std::chrono::milliseconds heldFor{250};
    // A main thread that crosses no edge this long after the loss is stuck where saving would
    // race it.
    std::chrono::milliseconds giveUpAfter{6000};
    // An ending that does not move on for this long is stuck (a save the disk never finishes,
    // a lock nobody lets go) ...
    std::chrono::milliseconds stalledFor{10000};
    // ... and any ending is cut short this long after it began: a busy disk makes each save
    // wait seconds, and still the game must end.
    std::chrono::milliseconds endingLimit{30000};
};

// Called once, from the main thread. When any X connection of the process finds its server
// gone, `ending` runs exactly once, on one thread, and the process ends with exit code 1
// without exit handlers:
// - saving, on the main thread at the next edge of a DisplayCall, or on the thread that found
//   the display gone while the main thread stays inside one, held by a lock that thread holds;
// - withoutSaving, on the finding thread, when the main thread crossed no edge for seconds
//   (stuck outside any DisplayCall, or in a call into the display nothing marked).
// An ending that stalls or outlasts its limit is cut short: `cutShort`, when given, runs on
// another thread first to say what the ending did not do, and must not wait on anything.
// `ending` must not use the display.
void endOnLostDisplay(void (*ending)(LostDisplayEnding), void (*cutShort)() = nullptr,
                      const LostDisplayLimits& limits = {});

// Whether the ending runs: from then on nothing may wait long for a lock that a stopped thread
// could hold, nor for a terminal that nobody reads.
bool lostDisplayEndingRuns();

// Tells a running ending that it moved on (a file reached the disk, a line was written), so it
// is not taken for stuck; nothing outside the ending's own thread.
void endingMovedOn();

// While one lives, an ending is not cut short: a file written over in place is damaged from its
// first write to its last. Cut short once the last one goes; none may begin after that.
class KeepWhole {
public:
    KeepWhole();
    ~KeepWhole();
    KeepWhole(const KeepWhole&) = delete;
    KeepWhole& operator=(const KeepWhole&) = delete;
};

// Marks a place of the main thread that changes nothing and where it may be held by a lock of
// the thread that found the display gone: a call into the display, or a wait (a rest, a lock
// another thread holds, another thread's end). The ending runs beside the main thread only while
// it stays inside one. Once the display is known gone, the main thread ends the game on entering
// or leaving one; a main thread whose call the finding thread took over goes no further.
// Nested marks count as the outermost one; inside the ending they mark nothing. Nothing is
// marked on other threads, or before endOnLostDisplay.
class DisplayCall {
public:
    DisplayCall();
    // `letGo(what)` undoes what the call took (the lock a wait got) before a main thread that
    // the finding thread took over stops at its end, so that the ending never waits on it.
    DisplayCall(void (*letGo)(void*), void* what);
    ~DisplayCall();
    DisplayCall(const DisplayCall&) = delete;
    DisplayCall& operator=(const DisplayCall&) = delete;

private:
    void (*letGo)(void*) = nullptr;
    void* what = nullptr;
    bool counted = false;
    bool outermost = false;
};

// A wait of the main thread, marked as a display call is.
using MainThreadWait = DisplayCall;

} // namespace platform
