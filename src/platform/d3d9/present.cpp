#include "platform/d3d9/present.hpp"

#include "platform/d3d9/rgb565.hpp"

#include <allegro.h>

#include <cstring>

namespace d3d9 {
namespace {

// Converts the top-left width x height of the source into a memory bitmap.
void convert(const ColorBuffer& source, BITMAP* target, int width, int height) {
    const int depth = bitmap_color_depth(target);
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* in = source.pixels + std::size_t(y) * source.width;
        if (depth == 32) {
            auto* out = reinterpret_cast<std::uint32_t*>(target->line[y]);
            for (int x = 0; x < width; ++x)
                out[x] = (std::uint32_t(red565(in[x])) << _rgb_r_shift_32) |
                         (std::uint32_t(green565(in[x])) << _rgb_g_shift_32) |
                         (std::uint32_t(blue565(in[x])) << _rgb_b_shift_32);
        } else if (depth == 16) {
            auto* out = reinterpret_cast<std::uint16_t*>(target->line[y]);
            if (_rgb_r_shift_16 == 11 && _rgb_g_shift_16 == 5 && _rgb_b_shift_16 == 0) {
                std::memcpy(out, in, std::size_t(width) * 2);
                continue;
            }
            for (int x = 0; x < width; ++x)
                out[x] = std::uint16_t(((in[x] >> 11) << _rgb_r_shift_16) |
                                       (((in[x] >> 5) & 63) << _rgb_g_shift_16) |
                                       ((in[x] & 31) << _rgb_b_shift_16));
        } else {
            // Depths the game does not use: slow and simple.
            for (int x = 0; x < width; ++x)
                putpixel(target, x, y,
                         makecol_depth(depth, red565(in[x]), green565(in[x]), blue565(in[x])));
        }
    }
}

} // namespace

Presenter::~Presenter() {
    if (staging)
        destroy_bitmap(staging);
}

bool Presenter::present(const ColorBuffer& source, BITMAP* target) {
    // A window of another size shows the back buffer stretched over it, as a windowed
    // device's Present does.
    const int width = source.width;
    const int height = source.height;
    if (width <= 0 || height <= 0 || target->w <= 0 || target->h <= 0)
        return true;
    const bool stretched = width != target->w || height != target->h;
    if (is_memory_bitmap(target) && !stretched) {
        convert(source, target, width, height);
        return true;
    }
    // The screen is filled by a blit, which also tells the window what changed.
    const int depth = bitmap_color_depth(target);
    if (!staging || bitmap_color_depth(staging) != depth || staging->w < width ||
        staging->h < height) {
        if (staging)
            destroy_bitmap(staging);
        staging = create_bitmap_ex(depth, width, height);
        if (!staging)
            return false;
    }
    convert(source, staging, width, height);
    if (stretched)
        stretch_blit(staging, target, 0, 0, width, height, 0, 0, target->w, target->h);
    else
        blit(staging, target, 0, 0, 0, 0, width, height);
    return true;
}

} // namespace d3d9
