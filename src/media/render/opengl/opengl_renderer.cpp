#include "media/render/opengl/opengl_renderer.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/render/pie_rim.hpp"
#include "media/render/texture_pixels.hpp"
#include "platform/allegro_gl.hpp"
#include "platform/file_replace.hpp"
#include "platform/lost_display.hpp"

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

// The 640x480 design screen over the whole mode, y downward, the view reaching half a mode
// past each edge: Mesa sends a batch holding one corner outside the view through its slow
// clipping path whole, so a sprite poking off the screen would slow every sprite drawn with
// it. The window still cuts what lies outside it.
void setViewAndProjection() {
    const int modeW = gfx_driver ? gfx_driver->w : 640;
    const int modeH = gfx_driver ? gfx_driver->h : 480;
    GLint most[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
    const int marginX = std::max(0, std::min(modeW / 2, (most[0] - modeW) / 2));
    const int marginY = std::max(0, std::min(modeH / 2, (most[1] - modeH) / 2));
    glViewport(-marginX, -marginY, modeW + 2 * marginX, modeH + 2 * marginY);
    const double designX = marginX * 640.0 / modeW;
    const double designY = marginY * 480.0 / modeH;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-designX, 640 + designX, 480 + designY, -designY, -1, 1);
}

// Blending by source alpha.
void setGlState() {
    setViewAndProjection();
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

// Pictures are drawn pixel for pixel and clamped at their edges.
void sampleBoundTextureExactly() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Names of pictures in the shared textures carry this bit; OpenGL's own names are small.
constexpr unsigned atlasTag = 0x80000000u;

bool inAtlas(unsigned name) {
    return (name & atlasTag) != 0;
}

// The picture's cell with its border, rows bottom up as OpenGL takes them. The border repeats
// what the picture's own texture shows just past each side (the edge, clamped, or its
// transparent padding), so a sample a hair outside the picture reads the same texel either way.
std::vector<unsigned char> cellTexels(BITMAP* pixels, int w, int h) {
    const int depth = bitmap_color_depth(pixels);
    const int cellW = w + 2;
    const int cellH = h + 2;
    std::vector<unsigned char> texels(std::size_t(cellW) * std::size_t(cellH) * 4);
    unsigned char* to = texels.data();
    for (int row = 0; row < cellH; ++row) {
        // The top row of the picture is the cell's last.
        const int y = std::clamp(cellH - 2 - row, 0, pixels->h - 1);
        for (int column = 0; column < cellW; ++column, to += 4) {
            const int x = std::clamp(column - 1, 0, pixels->w - 1);
            const int colour = getpixel(pixels, x, y);
            to[0] = (unsigned char)getr_depth(depth, colour);
            to[1] = (unsigned char)getg_depth(depth, colour);
            to[2] = (unsigned char)getb_depth(depth, colour);
            to[3] = depth == 32 ? (unsigned char)geta32(colour) : 255;
        }
    }
    return texels;
}

GLuint makePage(int size) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    sampleBoundTextureExactly();
    const std::vector<unsigned char> clear(std::size_t(size) * std::size_t(size) * 4, 0);
    // Errors left by earlier calls must not be taken for this one's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 clear.data());
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

// The rectangle (x, y, w, h) turned by `turn` (of a whole turn) about `pivot` and moved there
// on the processor: a matrix change per sprite would cost Mesa a new batch of vertices each
// time. The colour goes inside the batch, so sprites of one texture and blending in a row
// stay one batch for the driver.
void spriteQuad(float left, float right, float top, float bottom, const Color& tint, double pivotX,
                double pivotY, double x, double y, double w, double h, float turn = 0.0f) {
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
    glColor4f(tint.r, tint.g, tint.b, tint.a);
    corner(left, top, x, y);
    corner(right, top, x + w, y);
    corner(right, bottom, x + w, y + h);
    corner(left, bottom, x, y + h);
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

// AllegroGL makes linear, repeating textures.
unsigned makeGlTextureFrom(BITMAP* picture) {
    const GLuint name = allegro_gl_make_texture(picture);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    sampleBoundTextureExactly();
    return name;
}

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
        dropAtlas();
    if (allegroGlInstalled)
        remove_allegro_gl();
    allegroGlInstalled = false;
}

bool OpenGlRenderer::changeResolution(int reason, int width, int height, int depth,
                                      bool fullScreen) {
    gameLog << "Changing res to " << reason << ", " << width << "x" << height << "@" << depth
            << "\n";
    releaseAllTextures();
    // Pictures held outside the cache keep their places but lose their pixels, as their own
    // textures would.
    dropAtlas();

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

// Mesa asks the X server about the window inside GL calls (its size, before a clear or a
// draw), so a main thread whose display went away can be held in any of them: every call that
// reaches OpenGL is a display call.
void OpenGlRenderer::clearFrame() {
    const platform::DisplayCall call;
    useBlend(Blend::normal);
    glFlush();
    glClear(GL_COLOR_BUFFER_BIT);
}

void OpenGlRenderer::present() {
    const platform::DisplayCall call;
    // A draw leaves its blending set: the usual one again at the frame's edges, where code
    // outside the renderer may draw.
    useBlend(Blend::normal);
    allegro_gl_flip();
}

// Each draw sets its blending and leaves it, so draws alike in a row change nothing in
// between (Mesa passes over a setting that is already in force) and stay one batch.
void OpenGlRenderer::useBlend(Blend wanted) {
    if (wanted == Blend::opaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, wanted == Blend::additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void OpenGlRenderer::prepare(unsigned texture, const Color& c, bool opaque) {
    useBlend(opaque ? Blend::opaque : c.additive ? Blend::additive : Blend::normal);
    glBindTexture(GL_TEXTURE_2D, texture);
}

OpenGlRenderer::AtlasSlot* OpenGlRenderer::slotOf(unsigned name) {
    const unsigned index = (name & ~atlasTag) - 1;
    if (!inAtlas(name) || index >= slots.size() || !slots[index].live)
        return nullptr;
    return &slots[index];
}

OpenGlRenderer::Texels OpenGlRenderer::texelsOf(const Bitmap* bmp) {
    const unsigned name = bmp->glTexture();
    if (!inAtlas(name))
        return {name, 0.0f, bmp->umax, 1.0f, 1.0f - bmp->vmax};
    const AtlasSlot* slot = slotOf(name);
    if (!slot || slot->cell.page < 0)
        return {0, 0.0f, 0.0f, 0.0f, 0.0f};
    return {pageTextures[std::size_t(slot->cell.page)], slot->left, slot->right, slot->top,
            slot->bottom};
}

// The picture's own texture, for coordinates that reach past its edges.
unsigned OpenGlRenderer::ownTexture(const Bitmap* bmp) {
    const unsigned name = bmp->glTexture();
    AtlasSlot* slot = slotOf(name);
    if (!slot)
        return inAtlas(name) ? 0 : name;
    const TextureEntry* entry = bmp->texture();
    if (slot->own == 0 && entry && entry->pixels) {
        slot->own = makeGlTextureFrom(entry->pixels);
        if (slot->own == 0)
            errorLog << "Warning, unable to make a texture of its own for a " << slot->w << "x"
                     << slot->h << " picture.\n";
    }
    return slot->own;
}

// Small pictures of 32 or 24 bits go in a shared texture; the rest keep their own.
bool OpenGlRenderer::placeInAtlas(TextureEntry& entry) {
    BITMAP* pixels = entry.pixels;
    const int depth = bitmap_color_depth(pixels);
    if ((depth != 32 && depth != 24) || entry.w > atlasLimit || entry.h > atlasLimit ||
        entry.w <= 0 || entry.h <= 0)
        return false;
    const AtlasCell cell = packer.place(entry.w + 2, entry.h + 2);
    if (cell.page < 0)
        return false;
    const std::size_t page = std::size_t(cell.page);
    if (pageTextures.size() <= page)
        pageTextures.resize(page + 1, 0);
    if (pageTextures[page] == 0)
        pageTextures[page] = makePage(packer.pageSize());
    if (pageTextures[page] == 0) {
        packer.free(cell);
        if (!pageFailed)
            errorLog << "Warning, unable to make a " << packer.pageSize() << "x"
                     << packer.pageSize()
                     << " texture to share; small pictures keep textures of their own.\n";
        pageFailed = true;
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, pageTextures[page]);
    GLint alignment = 4;
    GLint rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // A freed cell taken again may be larger than the picture and its border: only they are
    // sent, the rest of the cell is never sampled.
    const std::vector<unsigned char> texels = cellTexels(pixels, entry.w, entry.h);
    glTexSubImage2D(GL_TEXTURE_2D, 0, cell.x, cell.y, entry.w + 2, entry.h + 2, GL_RGBA,
                    GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);

    unsigned index = 0;
    if (freeSlots.empty()) {
        slots.emplace_back();
        index = unsigned(slots.size() - 1);
    } else {
        index = freeSlots.back();
        freeSlots.pop_back();
    }
    AtlasSlot& slot = slots[index];
    slot = AtlasSlot();
    slot.cell = cell;
    slot.w = entry.w;
    slot.h = entry.h;
    slot.padW = pixels->w;
    slot.padH = pixels->h;
    const float size = float(packer.pageSize());
    slot.left = float(cell.x + 1) / size;
    slot.right = float(cell.x + 1 + entry.w) / size;
    slot.bottom = float(cell.y + 1) / size;
    slot.top = float(cell.y + 1 + entry.h) / size;
    slot.live = true;
    entry.glName = atlasTag | (index + 1);
    return true;
}

void OpenGlRenderer::freeSlot(unsigned name) {
    AtlasSlot* slot = slotOf(name);
    if (!slot)
        return;
    if (slot->own) {
        const GLuint own = slot->own;
        glDeleteTextures(1, &own);
    }
    if (slot->cell.page >= 0 && packer.free(slot->cell)) {
        const GLuint page = pageTextures[std::size_t(slot->cell.page)];
        glDeleteTextures(1, &page);
        pageTextures[std::size_t(slot->cell.page)] = 0;
    }
    *slot = AtlasSlot();
    freeSlots.push_back((name & ~atlasTag) - 1);
}

void OpenGlRenderer::dropAtlas() {
    for (AtlasSlot& slot : slots) {
        if (slot.own) {
            const GLuint own = slot.own;
            glDeleteTextures(1, &own);
        }
        slot.own = 0;
        slot.cell.page = -1;
    }
    for (const unsigned page : pageTextures)
        if (page) {
            const GLuint name = page;
            glDeleteTextures(1, &name);
        }
    pageTextures.clear();
    packer.clear();
}

void OpenGlRenderer::createTexture(TextureEntry& entry, BITMAP* picture) {
    const platform::DisplayCall call;
    keepPaddedPixels(entry, picture, "Unable to make resized texture from Allegro bitmap.");
    rebuildTexture(entry);
}

void OpenGlRenderer::rebuildTexture(TextureEntry& entry) {
    const platform::DisplayCall call;
    if (entry.pixels && placeInAtlas(entry))
        return;
    entry.glName = entry.pixels ? makeGlTextureFrom(entry.pixels) : 0;
    if (entry.glName == 0)
        throw "Unable to make texture from Allegro bitmap.";
}

void OpenGlRenderer::releaseTexture(TextureEntry& entry) {
    const platform::DisplayCall call;
    if (inAtlas(entry.glName)) {
        freeSlot(entry.glName);
    } else if (entry.glName) {
        const GLuint name = entry.glName;
        glDeleteTextures(1, &name);
    }
    entry.glName = 0;
}

void OpenGlRenderer::drawSprite(const Bitmap* bmp, double x, double y, const Color& c,
                                bool opaque) {
    const platform::DisplayCall call;
    const Texels t = texelsOf(bmp);
    prepare(t.texture, c, opaque);
    spriteQuad(t.left, t.right, t.top, t.bottom, c, x, y, 0, 0, bmp->w, bmp->h);
}

void OpenGlRenderer::drawRotated(const Bitmap* bmp, double x, double y, float scaleX, float scaleY,
                                 float rotation, const Color& c, bool opaque) {
    const platform::DisplayCall call;
    const Texels t = texelsOf(bmp);
    prepare(t.texture, c, opaque);
    const double hw = bmp->w * scaleX * 0.5;
    const double hh = bmp->h * scaleY * 0.5;
    spriteQuad(t.left, t.right, t.top, t.bottom, c, x + hw, y + hh, -hw, -hh, 2 * hw, 2 * hh,
               rotation);
}

void OpenGlRenderer::drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                       float scaleX, float scaleY, float rotation, const Color& c,
                                       bool opaque) {
    const platform::DisplayCall call;
    const Texels t = texelsOf(bmp);
    prepare(t.texture, c, opaque);
    spriteQuad(t.left, t.right, t.top, t.bottom, c, x, y, -pivotX, -pivotY, bmp->w * double(scaleX),
               bmp->h * double(scaleY), rotation);
}

void OpenGlRenderer::drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                               const Color& c, bool opaque) {
    const platform::DisplayCall call;
    // Repeating needs a texture of the picture alone.
    prepare(ownTexture(bmp), c, opaque);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const float across = w / float(bmp->w);
    const float down = h / float(bmp->h);
    glBegin(GL_QUADS);
    glColor4f(c.r, c.g, c.b, c.a);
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
    const platform::DisplayCall call;
    const PieRim rim = pieRim(startAngle, endAngle);
    if (rim.steps == 0)
        return;
    // The fan samples the picture's whole texture: a picture that fills its texture maps
    // straight onto its cell, any other needs a texture of its own.
    const AtlasSlot* slot = slotOf(bmp->glTexture());
    const bool fills =
        slot && slot->cell.page >= 0 && slot->w == slot->padW && slot->h == slot->padH;
    const Texels t = fills ? texelsOf(bmp) : Texels{ownTexture(bmp), 0.0f, 1.0f, 1.0f, 0.0f};
    prepare(t.texture, c, opaque);
    const auto texel = [&](double s, double v) {
        glTexCoord2d(t.left + s * (t.right - t.left), t.bottom + v * (t.top - t.bottom));
    };
    glBegin(GL_TRIANGLE_FAN);
    glColor4f(c.r, c.g, c.b, c.a);
    texel(0.5, 0.5);
    glVertex2i(x, y);
    for (int i = 0; i < rim.steps; ++i) {
        const double a = rim.angle(i);
        const double s = std::sin(a);
        const double co = std::cos(a);
        texel((bmp->umax - 0.5) * (1 + s), (bmp->vmax - 0.5) * (1 + co));
        glVertex2d(x + s * radius, y + co * radius);
    }
    glEnd();
}

void OpenGlRenderer::drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                      const Color& topRight, const Color& bottomRight,
                                      const Color& bottomLeft) {
    const platform::DisplayCall call;
    useBlend(Blend::normal);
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
    const platform::DisplayCall call;
    const bool additive = from.additive || to.additive;
    useBlend(additive ? Blend::additive : Blend::normal);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(float(width));
    glBegin(GL_LINES);
    glColor4f(from.r, from.g, from.b, from.a);
    glVertex2i(x1, y1);
    glColor4f(to.r, to.g, to.b, to.a);
    glVertex2i(x2, y2);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void OpenGlRenderer::setClipRect(int x, int y, int w, int h) {
    const platform::DisplayCall call;
    const int modeW = gfx_driver ? gfx_driver->w : 0;
    const int modeH = gfx_driver ? gfx_driver->h : 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(x * modeW / 640, (480 - y - h) * modeH / 480, w * modeW / 640, h * modeH / 480);
}

void OpenGlRenderer::clearClipRect() {
    const platform::DisplayCall call;
    glDisable(GL_SCISSOR_TEST);
}

void OpenGlRenderer::saveScreenshot(const std::string& fileName) {
    const platform::DisplayCall call;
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
