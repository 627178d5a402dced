#include "support/screen_pixels.hpp"

#include "app/conf.hpp"
#include "media/render/direct3d/direct3d_renderer.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "platform/allegro_gl.hpp"
#include "platform/d3d9/d3d9.hpp"

#include <allegro.h>

#include <cstdlib>

namespace {

// The pixels of the rectangle as 0xRRGGBB rows, y downward, read from the frame as the renderer
// in use holds it; empty when there is no frame to read.
std::vector<std::uint32_t> pixelsIn(int left, int top, int width, int height) {
    std::vector<std::uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height));
    if (currentDriverKind() == DRIVER_OPENGL) {
        if (!gfx_driver)
            return pixels;
        std::vector<unsigned char> rgba(std::size_t(width) * std::size_t(height) * 4);
        // Read before the frame is presented, or after: under Xvfb, Mesa's software GLX copies
        // the back buffer to the window and keeps it (its front buffer reads back black).
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(left, gfx_driver->h - top - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        // OpenGL's rows run upward.
        for (int y = height - 1; y >= 0; --y) {
            const unsigned char* p = &rgba[std::size_t(y) * std::size_t(width) * 4];
            for (int x = 0; x < width; ++x, p += 4)
                pixels.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
        return pixels;
    }
    BITMAP* source = drawTarget;
    BITMAP* shot = nullptr;
    if (const D3D_INFO* d3d = gfx_driver ? currentDirect3D() : nullptr) {
        // The back buffer as Present would show it, without ending the scene.
        shot = create_bitmap_ex(32, gfx_driver->w, gfx_driver->h);
        d3d->device->Present(nullptr, nullptr, d3d9::windowFromBitmap(shot), nullptr);
        source = shot;
    } else if (source && gfx_driver && (source->w != gfx_driver->w || source->h != gfx_driver->h)) {
        // The design screen as present stretches it over the mode.
        shot = create_bitmap_ex(bitmap_color_depth(source), gfx_driver->w, gfx_driver->h);
        screenBuffer.copyFrameTo(shot);
        source = shot;
    }
    if (!source)
        return pixels;
    const int depth = bitmap_color_depth(source);
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const int c = getpixel(source, x, y);
            pixels.push_back(std::uint32_t(getr_depth(depth, c)) << 16 |
                             std::uint32_t(getg_depth(depth, c)) << 8 |
                             std::uint32_t(getb_depth(depth, c)));
        }
    }
    if (shot)
        destroy_bitmap(shot);
    return pixels;
}

} // namespace

Rgb screenPixel(int x, int y) {
    const std::vector<std::uint32_t> pixel = pixelsIn(x, y, 1, 1);
    if (pixel.empty())
        return {-1, -1, -1};
    return {int(pixel[0] >> 16), int(pixel[0] >> 8 & 0xFF), int(pixel[0] & 0xFF)};
}

std::vector<std::uint32_t> framePixels(int& width, int& height) {
    width = gfx_driver ? gfx_driver->w : 0;
    height = gfx_driver ? gfx_driver->h : 0;
    return pixelsIn(0, 0, width, height);
}

void paintFrame(const Rgb& colour) {
    if (currentDriverKind() == DRIVER_OPENGL) {
        glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
    } else if (const D3D_INFO* d3d = currentDirect3D()) {
        d3d->device->Clear(0, nullptr, D3DCLEAR_TARGET,
                           D3DCOLOR_ARGB(255, colour.r, colour.g, colour.b), 1.0f, 0);
    } else if (drawTarget) {
        clear_to_color(drawTarget,
                       makecol_depth(bitmap_color_depth(drawTarget), colour.r, colour.g, colour.b));
    }
}

bool near(const Rgb& actual, const Rgb& expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance &&
           std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}
