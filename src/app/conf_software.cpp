// The software renderer: Allegro's own bitmaps, buffered by the screen buffer.
#include "app/conf.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/screen_buffer.hpp"
#include "platform/x11_window.hpp"

#include <allegro.h>

namespace {

// Some X11 full-screen drivers report the asked size while the window they show is smaller.
bool showsTheAskedSize() {
    int shownW = 0;
    int shownH = 0;
    if (!platform::shownWindowSize("Quorbel", shownW, shownH))
        return true;
    return shownW >= settings.screenWidth && shownH >= settings.screenHeight;
}

} // namespace

void Conf::initSoftware(Conf& conf, int windowFlags) {
    (void)conf;
    (void)windowFlags;
    gameLog << "Trying to load software renderer.\n";
    set_color_depth(settings.colorDepth);

    const int w = settings.screenWidth;
    const int h = settings.screenHeight;
    bool ready = false;
    if (fullScreenWanted()) {
        // X11 offers no second video page: a back buffer is the usual outcome.
        ready =
            screenBuffer.init(GFX_AUTODETECT_FULLSCREEN, w, h, BUFFER_PAGES | BUFFER_DOUBLE) == 0 &&
            screenBuffer.width() == w && screenBuffer.height() == h && showsTheAskedSize();
        if (!ready)
            errorLog << "Warning: Unable to set full screen software mode, trying a window.  "
                     << allegro_error << "\n";
    }
    if (!ready && screenBuffer.init(GFX_AUTODETECT_WINDOWED, w, h, BUFFER_DOUBLE) != 0)
        throw "Unable to set software graphics mode.";

    setupDisplaySwitching();
    gameLog << "Software Renderer loaded successfully.\n" << screenBuffer.modeName();
}
