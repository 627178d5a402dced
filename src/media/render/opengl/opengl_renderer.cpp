#include "media/render/opengl/opengl_renderer.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/render/texture_pixels.hpp"
#include "platform/allegro_gl.hpp"
#include "platform/file_replace.hpp"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using PictureSaver = int (*)(const char*, BITMAP*, const RGB*);

using PictureLoader = BITMAP* (*)(const char*, RGB*);

struct PictureFormat {
    PictureSaver save = nullptr;
    PictureLoader load = nullptr;
};

// Allegro's writer and reader for the file's extension; none for a format it cannot write.
// Chosen by the final name, since the picture is first written to a temporary beside it.
PictureFormat formatFor(const std::string& fileName) {
    const char* extension = get_extension(fileName.c_str());
    if (ustricmp(extension, "bmp") == 0)
        return {save_bmp, load_bmp};
    if (ustricmp(extension, "tga") == 0)
        return {save_tga, load_tga};
    if (ustricmp(extension, "pcx") == 0)
        return {save_pcx, load_pcx};
    return {};
}

// Allegro's writers report success even when their last flush failed: the file is read back
// and its colours compared (the reader may treat alpha its own way).
bool readsBack(const std::string& file, PictureLoader load, BITMAP* picture) {
    BITMAP* back = load(file.c_str(), nullptr);
    bool same = back && back->w == picture->w && back->h == picture->h &&
                bitmap_color_depth(back) == 32 && bitmap_color_depth(picture) == 32;
    for (int y = 0; same && y < picture->h; ++y)
        for (int x = 0; same && x < picture->w; ++x)
            same = ((_getpixel32(back, x, y) ^ _getpixel32(picture, x, y)) & 0xFFFFFF) == 0;
    if (back)
        destroy_bitmap(back);
    return same;
}

// Writes the picture through a temporary, so a failed save leaves any old file whole.
void savePicture(const std::string& fileName, BITMAP* picture) {
    const PictureFormat format = formatFor(fileName);
    if (!format.save) {
        errorLog << "Warning, unable to save the screenshot \"" << fileName
                 << "\": unknown picture format.\n";
        return;
    }
    const std::string temporary = platform::reserveFileBeside(fileName);
    if (temporary.empty() || format.save(temporary.c_str(), picture, nullptr) != 0 ||
        !readsBack(temporary, format.load, picture)) {
        if (!temporary.empty())
            platform::discardFile(temporary);
        errorLog << "Warning, unable to save the screenshot \"" << fileName << "\".\n";
        return;
    }
    if (!platform::commitFileOver(temporary, fileName))
        errorLog << "Warning, unable to save the screenshot \"" << fileName << "\".\n";
}

void requestScreen(bool fullScreen) {
    allegro_gl_set(AGL_FULLSCREEN, fullScreen ? TRUE : FALSE);
    allegro_gl_set(AGL_WINDOWED, fullScreen ? FALSE : TRUE);
    allegro_gl_set(AGL_SUGGEST, AGL_FULLSCREEN | AGL_WINDOWED);
}

int setGlMode(bool fullScreen) {
    requestScreen(fullScreen);
    return set_gfx_mode(fullScreen ? GFX_OPENGL_FULLSCREEN : GFX_OPENGL_WINDOWED,
                        settings.screenWidth, settings.screenHeight, 0, 0);
}

// A full screen the machine refuses falls back to a window of the same renderer.
bool openGlScreen(bool fullScreen) {
    if (setGlMode(fullScreen) == 0)
        return true;
    if (!fullScreen)
        return false;
    errorLog << "Warning: Unable to set full screen OpenGL mode, trying a window.  "
             << allegro_error << "\n";
    return setGlMode(false) == 0;
}

// The 640x480 design screen over the whole mode, y downward; blending by source alpha.
void setGlState() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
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

// AllegroGL makes linear, repeating textures; pictures are drawn pixel for pixel and clamped.
GLuint makeGlTextureFrom(BITMAP* picture) {
    const GLuint name = allegro_gl_make_texture(picture);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// The tint, the blending of one textured draw, and the texture; undone by the destructor.
class TexturedDraw {
public:
    TexturedDraw(const Bitmap* bmp, const Color& c, bool opaque)
        : opaque(opaque), additive(c.additive) {
        glColor4f(c.r, c.g, c.b, c.a);
        if (opaque)
            glDisable(GL_BLEND);
        if (additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, bmp->glTexture());
    }
    ~TexturedDraw() {
        if (opaque)
            glEnable(GL_BLEND);
        if (additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    TexturedDraw(const TexturedDraw&) = delete;
    TexturedDraw& operator=(const TexturedDraw&) = delete;

private:
    bool opaque;
    bool additive;
};

// The picture occupies s 0..umax and t 1-vmax..1, its top row at t = 1. The rectangle
// (x, y, w, h) is turned by `turn` (of a whole turn) about `pivot` and moved there on the
// processor: a matrix change per sprite would cost Mesa a new batch of vertices each time.
void spriteQuad(const Bitmap* bmp, double pivotX, double pivotY, double x, double y, double w,
                double h, float turn = 0.0f) {
    const float top = 1.0f;
    const float bottom = 1.0f - bmp->vmax;
    double c = 1.0;
    double s = 0.0;
    if (turn != 0.0f) {
        const double angle = double(turn) * 2.0 * M_PI;
        c = std::cos(angle);
        s = std::sin(angle);
    }
    const auto corner = [&](float u, float v, double cornerX, double cornerY) {
        glTexCoord2f(u, v);
        glVertex2d(pivotX + cornerX * c - cornerY * s, pivotY + cornerX * s + cornerY * c);
    };
    glBegin(GL_QUADS);
    corner(0, top, x, y);
    corner(bmp->umax, top, x + w, y);
    corner(bmp->umax, bottom, x + w, y + h);
    corner(0, bottom, x, y + h);
    glEnd();
}

void setGlAttributes(int zDepth) {
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    // Pictures keep their alpha only with an alpha channel in the frame buffer's format.
    allegro_gl_set(AGL_COLOR_DEPTH, 32);
    allegro_gl_set(AGL_ALPHA_DEPTH, 8);
    allegro_gl_set(AGL_Z_DEPTH, zDepth);
    allegro_gl_set(AGL_SAMPLE_BUFFERS, 0);
    allegro_gl_set(AGL_SAMPLES, 0);
}

} // namespace

void OpenGlRenderer::setUp(const ScreenRequest& request) {
    gameLog << "Trying to load OpenGL renderer.\n";
    if (install_allegro_gl() != 0)
        throw "Unable to init Allegro GL.";
    allegroGlInstalled = true;

    setGlAttributes(0);
    allegro_gl_set(AGL_DONTCARE, AGL_Z_DEPTH | AGL_SAMPLE_BUFFERS | AGL_SAMPLES);
    allegro_gl_set(AGL_SUGGEST, AGL_RENDERMETHOD | AGL_COLOR_DEPTH | AGL_ALPHA_DEPTH);
    allegro_gl_set(AGL_REQUIRE, AGL_DOUBLEBUFFER);
    set_color_depth(settings.colorDepth);

    if (!openGlScreen(request.fullScreen))
        throw "Unable to set OpenGL graphics mode.";

    const int depth = allegro_gl_get(AGL_COLOR_DEPTH);
    if (depth == 16)
        set_color_conversion(COLORCONV_32_TO_16);
    else if (depth == 24)
        set_color_conversion(COLORCONV_32_TO_24);

    if (request.modeSet)
        request.modeSet();
    setGlState();
    gameLog << "OpenGL Renderer loaded successfully.\n";
}

void OpenGlRenderer::release() {
    if (allegroGlInstalled)
        remove_allegro_gl();
    allegroGlInstalled = false;
}

bool OpenGlRenderer::changeResolution(int reason, int width, int height, int depth,
                                      bool fullScreen) {
    gameLog << "Changing res to " << reason << ", " << width << "x" << height << "@" << depth
            << "\n";
    releaseAllTextures();

    setGlAttributes(16);
    allegro_gl_set(AGL_SUGGEST, AGL_DOUBLEBUFFER | AGL_RENDERMETHOD | AGL_COLOR_DEPTH |
                                    AGL_ALPHA_DEPTH | AGL_SAMPLE_BUFFERS | AGL_SAMPLES);
    if (!fullScreen) {
        allegro_gl_set(AGL_WINDOWED, TRUE);
        allegro_gl_set(AGL_REQUIRE, AGL_WINDOWED);
    }
    set_color_depth(settings.colorDepth);
    if (!openGlScreen(fullScreen))
        return false;
    setGlState();
    gameLog << "Res change successfull.\n";
    rebuildAllTextures();
    return true;
}

void OpenGlRenderer::beginFrame() {
    // OpenGL draws at any time.
}

void OpenGlRenderer::clearFrame() {
    glFlush();
    glClear(GL_COLOR_BUFFER_BIT);
}

void OpenGlRenderer::present() {
    allegro_gl_flip();
}

void OpenGlRenderer::createTexture(TextureEntry& entry, BITMAP* picture) {
    keepPaddedPixels(entry, picture, "Unable to make resized texture from Allegro bitmap.");
    rebuildTexture(entry);
}

void OpenGlRenderer::rebuildTexture(TextureEntry& entry) {
    entry.glName = entry.pixels ? makeGlTextureFrom(entry.pixels) : 0;
    if (entry.glName == 0)
        throw "Unable to make texture from Allegro bitmap.";
}

void OpenGlRenderer::releaseTexture(TextureEntry& entry) {
    if (entry.glName) {
        const GLuint name = entry.glName;
        glDeleteTextures(1, &name);
    }
    entry.glName = 0;
}

void OpenGlRenderer::drawSprite(const Bitmap* bmp, double x, double y, const Color& c,
                                bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    spriteQuad(bmp, x, y, 0, 0, bmp->w, bmp->h);
}

void OpenGlRenderer::drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY,
                                 float rotation, const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    const double hw = bmp->w * scaleX * 0.5;
    const double hh = bmp->h * scaleY * 0.5;
    spriteQuad(bmp, x + hw, y + hh, -hw, -hh, 2 * hw, 2 * hh, rotation);
}

void OpenGlRenderer::drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                       float scaleX, float scaleY, float rotation, const Color& c,
                                       bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    spriteQuad(bmp, x, y, -pivotX, -pivotY, bmp->w * double(scaleX), bmp->h * double(scaleY),
               rotation);
}

void OpenGlRenderer::drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                               const Color& c, bool opaque) {
    TexturedDraw draw(bmp, c, opaque);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const float across = w / float(bmp->w);
    const float down = h / float(bmp->h);
    glBegin(GL_QUADS);
    glTexCoord2f(u, v);
    glVertex2f(float(x), float(y) + h);
    glTexCoord2f(u, down + v);
    glVertex2f(float(x), float(y));
    glTexCoord2f(across + u, down + v);
    glVertex2f(float(x) + w, float(y));
    glTexCoord2f(across + u, v);
    glVertex2f(float(x) + w, float(y) + h);
    glEnd();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void OpenGlRenderer::drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle,
                             float endAngle, const Color& c, bool opaque) {
    if (!(startAngle < endAngle) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    TexturedDraw draw(bmp, c, opaque);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0.5f, 0.5f);
    glVertex2i(x, y);
    const double step = M_PI / 180.0;
    const double turn = 2.0 * M_PI;
    // A turn or more is the whole disc; a huge angle is first brought near zero, where a
    // degree's step still changes it.
    const double span = std::min(double(endAngle) - double(startAngle), turn);
    const double end = std::fmod(double(endAngle), turn);
    const int steps = int(std::ceil(span / step));
    for (int i = 0; i < steps; ++i) {
        const double a = end - i * step;
        const double s = std::sin(a);
        const double co = std::cos(a);
        glTexCoord2d((bmp->umax - 0.5) * (1 + s), (bmp->vmax - 0.5) * (1 + co));
        glVertex2d(x + s * radius, y + co * radius);
    }
    glEnd();
}

void OpenGlRenderer::drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                      const Color& topRight, const Color& bottomRight,
                                      const Color& bottomLeft) {
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor4f(topLeft.r, topLeft.g, topLeft.b, topLeft.a);
    glVertex2i(x, y);
    glColor4f(topRight.r, topRight.g, topRight.b, topRight.a);
    glVertex2i(x + w, y);
    glColor4f(bottomRight.r, bottomRight.g, bottomRight.b, bottomRight.a);
    glVertex2i(x + w, y + h);
    glColor4f(bottomLeft.r, bottomLeft.g, bottomLeft.b, bottomLeft.a);
    glVertex2i(x, y + h);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void OpenGlRenderer::drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                              const Color& to) {
    const bool additive = from.additive || to.additive;
    glDisable(GL_TEXTURE_2D);
    if (additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glLineWidth(float(width));
    glBegin(GL_LINES);
    glColor4f(from.r, from.g, from.b, from.a);
    glVertex2i(x1, y1);
    glColor4f(to.r, to.g, to.b, to.a);
    glVertex2i(x2, y2);
    glEnd();
    if (additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
}

void OpenGlRenderer::setClipRect(int x, int y, int w, int h) {
    const int modeW = gfx_driver ? gfx_driver->w : 0;
    const int modeH = gfx_driver ? gfx_driver->h : 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(x * modeW / 640, (480 - y - h) * modeH / 480, w * modeW / 640, h * modeH / 480);
}

void OpenGlRenderer::clearClipRect() {
    glDisable(GL_SCISSOR_TEST);
}

void OpenGlRenderer::saveScreenshot(const std::string& fileName) {
    const int w = gfx_driver ? gfx_driver->w : 0;
    const int h = gfx_driver ? gfx_driver->h : 0;
    // 32 bits whatever the screen depth, so nothing of the frame is lost.
    BITMAP* shot = create_bitmap_ex(32, w, h);
    if (!shot)
        throw "Out of memory.";
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int row = 0; row < h; ++row) {
        const unsigned char* from = &pixels[std::size_t(h - 1 - row) * std::size_t(w) * 4];
        for (int col = 0; col < w; ++col, from += 4)
            _putpixel32(shot, col, row, makeacol32(from[0], from[1], from[2], from[3]));
    }
    savePicture(fileName, shot);
    destroy_bitmap(shot);
}
