/*
 * Copies a picture into a bitmap whose sides are powers of two and records in the entry how much
 * of that bitmap the picture covers.
 */
#include "media/render/texture_pixels.hpp"

#include "media/bitmap.hpp"
#include "media/color.hpp"

#include <allegro.h>

void keepPaddedPixels(TextureEntry& entry, BITMAP* picture, const char* failure) {
    entry.w = picture->w;
    entry.h = picture->h;
    const int pw = nextPowerOfTwo(entry.w);
    const int ph = nextPowerOfTwo(entry.h);
    BITMAP* copy = nullptr;
    if (pw == entry.w && ph == entry.h) {
        // The picture's own depth: a 24-bit picture copied to 32 bits would turn transparent.
        copy = create_bitmap_ex(bitmap_color_depth(picture), pw, ph);
        entry.umax = entry.vmax = 1.0f;
    } else {
        copy = create_bitmap_ex(32, pw, ph);
        // For example, a 100 by 60 picture padded to 128 by 64 gives umax 100/128 = 0.78125 and
        // vmax 60/64 = 0.9375.
        entry.umax = float(entry.w) / float(pw);
        entry.vmax = float(entry.h) / float(ph);
    }
    if (!copy)
        throw failure;
    clear_to_color(copy, 0);
    // Only the picture's own area is copied, to the top left; the padding keeps the cleared value
    // 0.
    blit(picture, copy, 0, 0, 0, 0, entry.w, entry.h);
    entry.pixels = copy;
}
