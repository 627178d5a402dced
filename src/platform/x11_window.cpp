#include "platform/x11_window.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

// Windows of other programs may vanish while the tree is walked; asking about one then is an
// error that Xlib's own handler answers by ending the program. Errors on the connection of
// the walk are ignored (the call reports failure and the window is skipped); errors on any
// other connection go to the handler that was there before.
std::atomic<Display*> walking{nullptr};
XErrorHandler previousHandler = nullptr;

int skipVanishedWindows(Display* display, XErrorEvent* event) {
    if (display == walking.load())
        return 0;
    return previousHandler ? previousHandler(display, event) : 0;
}

bool titled(Display* display, Window window, const std::string& title, bool viewable) {
    XWindowAttributes attributes;
    if (viewable &&
        (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable))
        return false;
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// Depth-first below `parent`, a few levels: window managers wrap clients in frames.
Window findTitled(Display* display, Window parent, const std::string& title, bool viewable,
                  int depth) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        if (titled(display, children[i], title, viewable))
            found = children[i];
    for (unsigned i = 0; i < count && !found && depth > 0; ++i)
        found = findTitled(display, children[i], title, viewable, depth - 1);
    if (children)
        XFree(children);
    return found;
}

} // namespace

bool shownWindowSize(const std::string& title, int& width, int& height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    walking = display;
    previousHandler = XSetErrorHandler(skipVanishedWindows);
    // A driver may leave a window of the same title unmapped beside the one it shows.
    Window window = findTitled(display, DefaultRootWindow(display), title, true, 2);
    if (!window)
        window = findTitled(display, DefaultRootWindow(display), title, false, 2);
    bool found = false;
    if (window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            width = attributes.width;
            height = attributes.height;
            found = true;
        }
    }
    // Every error of the walk arrives before the handler goes back.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    walking = nullptr;
    XCloseDisplay(display);
    return found;
}

std::string displayName() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

std::string displayProblem() {
    const std::string name = displayName();
    if (name.empty())
        return "No display: $DISPLAY is not set.";
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return "Unable to open the X display \"" + name + "\".";
    XCloseDisplay(display);
    return "";
}

} // namespace platform
