// Conversions between 8-bit colour channels and the R5G6B5 back buffer.
#pragma once

#include <array>
#include <cstdint>

namespace d3d9 {

// Nearest 5- and 6-bit values of an 8-bit channel; expanding and quantising again gives the
// same value back, so blending nothing over a pixel leaves it as it was.
struct Rgb565Tables {
    std::array<std::uint8_t, 256> quantise5{};
    std::array<std::uint8_t, 256> quantise6{};
    // Replicated top bits: 31 gives 255 and 63 gives 255.
    std::array<std::uint8_t, 32> expand5{};
    std::array<std::uint8_t, 64> expand6{};

    constexpr Rgb565Tables() {
        for (int c = 0; c < 256; ++c) {
            quantise5[c] = std::uint8_t((c * 31 + 127) / 255);
            quantise6[c] = std::uint8_t((c * 63 + 127) / 255);
        }
        for (int v = 0; v < 32; ++v)
            expand5[v] = std::uint8_t((v << 3) | (v >> 2));
        for (int v = 0; v < 64; ++v)
            expand6[v] = std::uint8_t((v << 2) | (v >> 4));
    }
};

inline constexpr Rgb565Tables rgb565;

constexpr std::uint16_t packRgb565(int r, int g, int b) {
    return std::uint16_t((rgb565.quantise5[r] << 11) | (rgb565.quantise6[g] << 5) |
                         rgb565.quantise5[b]);
}

constexpr int red565(std::uint16_t p) {
    return rgb565.expand5[p >> 11];
}
constexpr int green565(std::uint16_t p) {
    return rgb565.expand6[(p >> 5) & 63];
}
constexpr int blue565(std::uint16_t p) {
    return rgb565.expand5[p & 31];
}

} // namespace d3d9
