// What the X server really shows of a window, which a graphics driver may not admit.
#pragma once

#include <string>

namespace platform {

// The size of the first top-level window titled `title` on $DISPLAY; false when there is
// no display or no such window.
bool shownWindowSize(const std::string& title, int& width, int& height);

// Why no window can be opened, naming the display: "" when $DISPLAY opens.
std::string displayProblem();

} // namespace platform
