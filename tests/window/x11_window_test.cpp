#include "platform/x11_window.hpp"

// Before Xlib, whose macros clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

namespace {

TEST(ShownWindowSizeTest, WindowsOfOtherProgramsComingAndGoingDoNotEndTheProgram) {
    // Another client opens and destroys windows while the size is looked up: a window that
    // goes away between listing and asking must be skipped, not be a fatal X error.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done) {
            Window windows[20];
            for (Window& window : windows) {
                window =
                    XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
                XStoreName(other, window, "churn");
                XMapWindow(other, window);
            }
            XFlush(other);
            for (Window window : windows)
                XDestroyWindow(other, window);
            XFlush(other);
        }
    });
    int width = 0;
    int height = 0;
    for (int i = 0; i < 300; ++i)
        EXPECT_FALSE(platform::shownWindowSize("no such window", width, height));
    done = true;
    churn.join();
    XCloseDisplay(other);
}

} // namespace
