/*
 * Triggers this thread's installed Xlib I/O error handler without any X server.
 */
#include "support/display_loss.hpp"

#include <X11/Xlib.h>

void reportTheDisplayGone() {
    const XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(installed);
    if (installed)
        installed(nullptr);
}
