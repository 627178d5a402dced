// A software Direct3D device set up the way the game sets it up, drawing into a small back
// buffer that tests read back through Present.
#pragma once

#include "platform/d3d9/d3d9.hpp"

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

// Allegro without a display, once per process: enough for memory bitmaps.
void startAllegroWithoutDisplay();

struct Rgb {
    int r;
    int g;
    int b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

struct Image {
    int width;
    int height;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

using Quad = std::array<d3d9::PretransformedVertex, 4>;

class D3dCanvas {
public:
    // Creates the device, the game's four-vertex buffer and render states, and begins a scene.
    D3dCanvas(int width, int height);
    ~D3dCanvas();
    D3dCanvas(const D3dCanvas&) = delete;
    D3dCanvas& operator=(const D3dCanvas&) = delete;

    // Writes the four vertices into the buffer and draws them as a fan of two triangles.
    HRESULT draw(const Quad& quad);
    // Draws the same two triangles each as a fan of its own.
    HRESULT drawTriangles(const Quad& quad);

    // A picture of width x height ARGB texels given row by row; released with the canvas.
    IDirect3DTexture9* texture(int width, int height, const std::vector<std::uint32_t>& texels);

    // The back buffer as it reaches a 32-bit bitmap.
    Image capture();
    int bufferWidth() const { return width; }
    int bufferHeight() const { return height; }

    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;

private:
    int width;
    int height;
    IDirect3D9* d3d = nullptr;
    std::vector<IDirect3DTexture9*> textures;
};

// The corners of an upright rectangle in fan order, all of one colour, with the texture
// corners (u0, v0) at the top left and (u1, v1) at the bottom right.
Quad rectangle(float x, float y, float width, float height, D3DCOLOR colour, float u0 = 0,
               float v0 = 0, float u1 = 1, float v1 = 1);
