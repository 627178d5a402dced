// The game's windows come and go while a test looks at them (a failed OpenGL set-up closes its
// window): a window gone under a query then answers nothing, instead of Xlib's default handler
// ending the whole test program and leaving the game it started running.
#pragma once

#include <X11/Xlib.h>

class QuietXErrors {
public:
    QuietXErrors() : previous(XSetErrorHandler(ignore)) {}
    ~QuietXErrors() { XSetErrorHandler(previous); }
    QuietXErrors(const QuietXErrors&) = delete;
    QuietXErrors& operator=(const QuietXErrors&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    XErrorHandler previous;
};
