// Reading back what the X server shows in a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The colour of one pixel of a window as 0xRRGGBB, polled until it equals `expected` or
// `limit` has passed; the last colour read either way (0xFFFFFFFF when none could be read).
std::uint32_t waitForWindowPixel(const std::string& display, unsigned long window, int x, int y,
                                 std::uint32_t expected, std::chrono::milliseconds limit);
