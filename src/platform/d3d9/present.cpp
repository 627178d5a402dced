#include "platform/d3d9/present.hpp"

#include "platform/d3d9/rgb565.hpp"
#include "platform/stretch_map.hpp"

#include <allegro.h>

#include <cstring>
#include <vector>

namespace d3d9 {
namespace {

// One row of the target from the source row `in`: pixel x shows in[columns[x]], or in[x]
// when there are no columns.
template <typename Pixel, typename Convert>
void convertRow(const std::uint16_t* in, Pixel* out, int width, const int* columns,
                Convert convert) {
    if (columns) {
        for (int x = 0; x < width; ++x)
            out[x] = convert(in[columns[x]]);
    } else {
        for (int x = 0; x < width; ++x)
            out[x] = convert(in[x]);
    }
}

// Converts the source into a memory bitmap, stretched over it when the sizes differ: each
// source row is converted once and copied to every target row it covers. The rows always go
// through the stretch's walk, so only a width that differs needs a map of columns.
void convert(const ColorBuffer& source, BITMAP* target) {
    const int depth = bitmap_color_depth(target);
    const bool widthStretched = source.width != target->w;
    const std::vector<int> columns =
        widthStretched ? platform::nearestSources(source.width, target->w) : std::vector<int>();
    const int* columnMap = widthStretched ? columns.data() : nullptr;
    const int width = target->w;
    const auto convertLine = [&](int y, int sourceRow) {
        const std::uint16_t* in = source.pixels + std::size_t(sourceRow) * source.width;
        if (depth == 32) {
            convertRow(in, reinterpret_cast<std::uint32_t*>(target->line[y]), width, columnMap,
                       [](std::uint16_t c) {
                           return (std::uint32_t(red565(c)) << _rgb_r_shift_32) |
                                  (std::uint32_t(green565(c)) << _rgb_g_shift_32) |
                                  (std::uint32_t(blue565(c)) << _rgb_b_shift_32);
                       });
        } else if (depth == 16) {
            auto* out = reinterpret_cast<std::uint16_t*>(target->line[y]);
            if (!widthStretched && _rgb_r_shift_16 == 11 && _rgb_g_shift_16 == 5 &&
                _rgb_b_shift_16 == 0) {
                std::memcpy(out, in, std::size_t(width) * 2);
                return;
            }
            convertRow(in, out, width, columnMap, [](std::uint16_t c) {
                return std::uint16_t(((c >> 11) << _rgb_r_shift_16) |
                                     (((c >> 5) & 63) << _rgb_g_shift_16) |
                                     ((c & 31) << _rgb_b_shift_16));
            });
        } else {
            // Depths the game does not use: slow and simple.
            for (int x = 0; x < width; ++x) {
                const std::uint16_t c = in[columnMap ? columnMap[x] : x];
                putpixel(target, x, y, makecol_depth(depth, red565(c), green565(c), blue565(c)));
            }
        }
    };
    platform::forEachStretchedRow(source.height, target->h, convertLine, [&](int y) {
        std::memcpy(target->line[y], target->line[y - 1],
                    std::size_t(width) * std::size_t((depth + 7) / 8));
    });
}

} // namespace

Presenter::~Presenter() {
    if (staging)
        destroy_bitmap(staging);
}

bool Presenter::present(const ColorBuffer& source, BITMAP* target) {
    // A window of another size shows the back buffer stretched over it, as a windowed
    // device's Present does.
    if (source.width <= 0 || source.height <= 0 || target->w <= 0 || target->h <= 0)
        return true;
    if (is_memory_bitmap(target)) {
        convert(source, target);
        return true;
    }
    // The screen is filled by one blit, which also tells the window what changed.
    const int depth = bitmap_color_depth(target);
    if (!staging || bitmap_color_depth(staging) != depth || staging->w != target->w ||
        staging->h != target->h) {
        if (staging)
            destroy_bitmap(staging);
        staging = create_bitmap_ex(depth, target->w, target->h);
        if (!staging)
            return false;
    }
    convert(source, staging);
    blit(staging, target, 0, 0, 0, 0, target->w, target->h);
    return true;
}

} // namespace d3d9
