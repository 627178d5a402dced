// Fills triangles of pre-transformed vertices into an R5G6B5 colour buffer.
#pragma once

#include "platform/d3d9/d3d9.hpp"

#include <cstdint>

namespace d3d9 {

struct ColorBuffer {
    std::uint16_t* pixels; // rows of `width` pixels
    int width;
    int height;
};

enum class BlendFactor { zero, one, sourceAlpha, inverseSourceAlpha };

// Everything a fill reads of the device.
struct RasterState {
    bool blend = false;
    BlendFactor source = BlendFactor::one;
    BlendFactor destination = BlendFactor::zero;
    // Null draws the diffuse colour alone.
    const IDirect3DTexture9* texture = nullptr;
    bool wrapU = true;
    bool wrapV = true;
    // Texture alpha times diffuse alpha; otherwise the texture's alpha alone.
    bool modulateAlpha = false;
    // Pixels drawn: left <= x < right, top <= y < bottom, within the buffer.
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
};

// Pixel centres lie at (x + 0.5, y + 0.5). A centre exactly on an edge belongs to the
// triangle when the edge is a left or a top one, so triangles that share an edge neither
// overlap nor leave a gap. Colours are interpolated across the triangle; texels are point
// sampled. Both windings are drawn.
void fillTriangle(const ColorBuffer& buffer, const RasterState& state,
                  const PretransformedVertex& a, const PretransformedVertex& b,
                  const PretransformedVertex& c);

// The fan of four corners of an upright rectangle (the game's sprites), one span per row, with
// exactly the pixels its two triangles would give. False, having drawn nothing, when the
// corners are no such rectangle or its triangles' attributes do not agree exactly: the caller
// then fills the two triangles.
bool fillRectangleFan(const ColorBuffer& buffer, const RasterState& state,
                      const PretransformedVertex (&corner)[4]);

// Any fan of four corners (turned sprites) with exactly the pixels its two triangles would
// give, one span on each row where the triangles' spans meet. False, having drawn nothing, when
// the triangles' attributes do not agree exactly: the caller then fills the two triangles.
bool fillJoinedFan(const ColorBuffer& buffer, const RasterState& state,
                   const PretransformedVertex (&corner)[4]);

void clearColorBuffer(const ColorBuffer& buffer, D3DCOLOR color);

} // namespace d3d9
