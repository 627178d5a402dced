// The OpenGL renderer through AllegroGL: mode, fallback to a window, and the fixed GL state.
#include "app/conf.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"

#include <allegro.h>
#include <alleggl.h>

namespace {

// Sets full screen and window as opposites, and marks both only as suggestions rather than
// requirements.
void requestScreen(bool fullScreen) {
    allegro_gl_set(AGL_FULLSCREEN, fullScreen ? TRUE : FALSE);
    allegro_gl_set(AGL_WINDOWED, fullScreen ? FALSE : TRUE);
    allegro_gl_set(AGL_SUGGEST, AGL_FULLSCREEN | AGL_WINDOWED);
}

// Returns set_gfx_mode's result, where 0 means the mode is set.
int setGlMode(bool fullScreen) {
    requestScreen(fullScreen);
    return set_gfx_mode(fullScreen ? GFX_OPENGL_FULLSCREEN : GFX_OPENGL_WINDOWED,
                        settings.screenWidth, settings.screenHeight, 0, 0);
}

// A full screen the machine refuses falls back to a window of the same renderer.
bool openGlScreen() {
    const bool fullScreen = fullScreenWanted();
    if (setGlMode(fullScreen) == 0)
        return true;
    // A window that fails has nothing left to fall back to.
    if (!fullScreen)
        return false;
    errorLog << "Warning: Unable to set full screen OpenGL mode, trying a window.  "
             << allegro_error << "\n";
    // The second try always asks for a window; the warning above carries the first try's
    // allegro_error.
    return setGlMode(false) == 0;
}

// The 640x480 design screen over the whole mode, y downward; blending by source alpha.
void setGlState() {
    // The glOrtho below maps design coordinates onto the whole mode, with y flipped so 0 is the
    // top row: the point (320, 240) lands at the centre of an 800x600 or a 1024x768 mode alike.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    // Nearest filtering keeps scaled pictures' pixels hard, and clamping stops edges picking up
    // texels from the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    allegro_gl_use_alpha_channel(TRUE);
    allegro_gl_set_texture_format(GL_RGBA8);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

void Conf::initOpenGL(Conf& conf, int windowFlags) {
    (void)windowFlags;
    gameLog << "Trying to load OpenGL renderer.\n";
    if (install_allegro_gl() != 0)
        throw "Unable to init Allegro GL.";
    // Recorded as soon as the install succeeds, before any later step can throw.
    conf.allegroGlInstalled = true;

    allegro_gl_clear_settings();
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    // Pictures keep their alpha only with an alpha channel in the frame buffer's format.
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_ALPHA_DEPTH, 8);
    allegro_gl_set(AGL_Z_DEPTH, 0);
    allegro_gl_set(AGL_SAMPLE_BUFFERS, 0);
    allegro_gl_set(AGL_SAMPLES, 0);
    // No depth or multisample buffers are asked for, and the driver may give any values for them.
    allegro_gl_set(AGL_DONTCARE, AGL_Z_DEPTH | AGL_SAMPLE_BUFFERS | AGL_SAMPLES);
    allegro_gl_set(AGL_SUGGEST, AGL_RENDERMETHOD | AGL_COLOR_DEPTH | AGL_ALPHA_DEPTH);
    // Double buffering is the only hard requirement; any other setting may differ.
    allegro_gl_set(AGL_REQUIRE, AGL_DOUBLEBUFFER);
    set_color_depth(settings.colorDepth);

    if (!openGlScreen())
        throw "Unable to set OpenGL graphics mode.";

    // The depth obtained may differ from the suggested 32; for 16 or 24, loaded 32-bit pictures
    // are converted down to it.
    const int depth = allegro_gl_get(AGL_COLOR_DEPTH);
    if (depth == 16)
        set_color_conversion(COLORCONV_32_TO_16);
    else if (depth == 24)
        set_color_conversion(COLORCONV_32_TO_24);

    setupDisplaySwitching();
    // The fixed GL state goes in only once a mode is set.
    setGlState();
    gameLog << "OpenGL Renderer loaded successfully.\n";
}

bool Conf::changeResolution(int reason, int width, int height, int depth) {
    // Software and Direct3D have nothing to redo, so they report success; any other unknown kind
    // reports failure.
    if (kind == DRIVER_SOFTWARE || kind == DRIVER_DIRECT3D)
        return true;
    if (kind != DRIVER_OPENGL)
        return false;
    gameLog << "Changing res to " << reason << ", " << width << "x" << height << "@" << depth
            << "\n";
    // Textures are dropped before the mode changes and rebuilt only once it is in place.
    releaseAllTextures();

    allegro_gl_clear_settings();
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_ALPHA_DEPTH, 8);
    allegro_gl_set(AGL_Z_DEPTH, 16);
    allegro_gl_set(AGL_SAMPLE_BUFFERS, 0);
    allegro_gl_set(AGL_SAMPLES, 0);
    allegro_gl_set(AGL_SUGGEST, AGL_DOUBLEBUFFER | AGL_RENDERMETHOD | AGL_COLOR_DEPTH |
                                    AGL_ALPHA_DEPTH | AGL_SAMPLE_BUFFERS | AGL_SAMPLES);
    // Only a window is required; full screen stays a suggestion, leaving openGlScreen's fallback
    // to a window.
    if (!fullScreenWanted()) {
        allegro_gl_set(AGL_WINDOWED, TRUE);
        allegro_gl_set(AGL_REQUIRE, AGL_WINDOWED);
    }
    set_color_depth(settings.colorDepth);
    // On failure the textures stay released.
    if (!openGlScreen())
        return false;
    setGlState();
    gameLog << "Res change successfull.\n";
    return rebuildAllTextures();
}
