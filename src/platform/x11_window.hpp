// What the X server really shows of a window, which a graphics driver may not admit.
#pragma once

#include <string>

namespace platform {

// The size of the first top-level window titled `title` on $DISPLAY; false when there is
// no display or no such window.
bool shownWindowSize(const std::string& title, int& width, int& height);

// The X display the game opens windows on: $DISPLAY, or "" when it is not set.
std::string displayName();

// Why no window can be opened, naming the display: "" when $DISPLAY opens.
std::string displayProblem();

} // namespace platform
