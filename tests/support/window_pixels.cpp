/*
 * Polls one pixel of an X window through a display connection of its own until the pixel shows an
 * expected colour or a time limit passes. readPixel grabs a 1×1 image at the point and keeps only
 * the low 24 bits. Because of that, 0xFFFFFFFF, which is returned when no connection or image is
 * had, can never equal a real colour.
 */
#include "support/window_pixels.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace {

std::uint32_t readPixel(Display* display, unsigned long window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFF;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return std::uint32_t(pixel & 0xFFFFFF);
}

} // namespace

std::uint32_t waitForWindowPixel(const std::string& display, unsigned long window, int x, int y,
                                 std::uint32_t expected, std::chrono::milliseconds limit) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return 0xFFFFFFFF;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint32_t pixel = readPixel(connection, window, x, y);
    // At least one read happens even with a zero limit, then one every 20 ms until the deadline.
    while (pixel != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pixel = readPixel(connection, window, x, y);
    }
    XCloseDisplay(connection);
    return pixel;
}
