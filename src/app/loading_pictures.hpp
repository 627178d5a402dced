// The loading screen's two built-in pictures: 32-bit words in Allegro's layout (alpha in the
// top byte, then red, green, blue), rows top to bottom. Rendered at build time.
#pragma once

#include <cstdint>

inline constexpr int loadingDiscWidth = 128;
inline constexpr int loadingDiscHeight = 128;
inline constexpr int loadingTextWidth = 256;
inline constexpr int loadingTextHeight = 64;

extern const std::uint32_t loadingDiscPixels[loadingDiscWidth * loadingDiscHeight];
extern const std::uint32_t loadingTextPixels[loadingTextWidth * loadingTextHeight];
