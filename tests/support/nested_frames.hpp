// The window tests' watch on frames begun inside a frame not yet presented: any such frame
// fails the test that drew it, but for the ones a test begins there on purpose.
#pragma once

#include <string>

inline const std::string nestedFrameLine =
    "Error: a frame was begun inside a frame not yet presented.";
// How many times the running test has the game tell of such a frame on purpose; the watch
// puts it back to 0 before each test.
inline int nestedFramesExpected = 0;
