// Ctrl+C, `kill` and a closed terminal turned into a quit request instead of a sudden end.
#pragma once

#include <atomic>

namespace platform {

// Routes SIGINT, SIGTERM and SIGHUP to `flag` (set, never cleared), saving the handlers
// in place for releaseQuitSignals. A signal that finds the flag already set ends the process
// at once, the way the signal would have without us. Calls nest: each catch saves what the
// one before installed, so a library that installs its own handlers in between (and puts
// back ours when it exits) keeps working.
void catchQuitSignals(std::atomic<bool>& flag);

// Puts back the handlers the latest catchQuitSignals found; nothing when none is active.
void releaseQuitSignals();

// Ends the latest catch and leaves the handlers alone: for after a library that puts back,
// when it exits, the handlers it found. Ours stay in place all through its exit, so a signal
// then never runs the library's own handler in the middle of its tear-down.
void forgetQuitSignals();

// Keeps SIGPIPE from ending the process: a write to a socket or pipe whose other end has gone
// (the X server's among them) fails with EPIPE instead. Children started through this layer
// get the default action back.
void ignoreBrokenPipes();

} // namespace platform
