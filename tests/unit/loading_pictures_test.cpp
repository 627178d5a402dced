// The loading screen's built-in pictures: a disc on a clear ground, and a word.

#include "app/loading_pictures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint32_t clearPixel = 0x00FF00FFu; // the mask colour with alpha 0

std::uint32_t alphaOf(std::uint32_t word) {
    return word >> 24;
}

TEST(LoadingPictures, ClearPixelsAreTheMaskColourAndTheShapesAreOpaque) {
    struct Case {
        const std::uint32_t* pixels;
        int width, height;
    };
    for (const Case& c : {Case{loadingDiscPixels, loadingDiscWidth, loadingDiscHeight},
                          Case{loadingTextPixels, loadingTextWidth, loadingTextHeight}}) {
        int opaque = 0, wrongClear = 0;
        for (int i = 0; i < c.width * c.height; ++i) {
            opaque += alphaOf(c.pixels[i]) == 255;
            wrongClear += alphaOf(c.pixels[i]) == 0 && c.pixels[i] != clearPixel;
        }
        EXPECT_EQ(wrongClear, 0);
        EXPECT_GT(opaque, c.width * c.height / 10);
        // The corners are ground; the pictures are drawn centred on the screen.
        EXPECT_EQ(c.pixels[0], clearPixel);
        EXPECT_EQ(c.pixels[c.width * c.height - 1], clearPixel);
    }
    // The disc fills its middle, where the word fades in over it.
    EXPECT_EQ(alphaOf(loadingDiscPixels[64 * loadingDiscWidth + 64]), 255u);
}

} // namespace
