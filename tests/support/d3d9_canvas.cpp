/*
 * Creates a Direct3D 9 device on a windowed back buffer, applies the game's render state through
 * prepareDrawingDevice, and opens a scene that lasts until the canvas is destroyed. Tests draw
 * quads through the single shared four-vertex buffer and make textures that the canvas releases.
 * They read pixels back with capture, which presents into a 32-bit Allegro bitmap, so Allegro is
 * started first.
 */
#include "support/d3d9_canvas.hpp"

#include "media/render/direct3d/direct3d_renderer.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

void startAllegroWithoutDisplay() {
    // The static runs only once, so a failed first start makes every later call throw again.
    static const bool started = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    if (!started)
        throw std::runtime_error("Allegro did not start");
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

D3dCanvas::D3dCanvas(int width, int height) : width(width), height(height) {
    startAllegroWithoutDisplay();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d)
        throw std::runtime_error("no Direct3D object");
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = UINT(width);
    parameters.BackBufferHeight = UINT(height);
    // A 16-bit R5G6B5 back buffer means captured colours carry that format's coarser steps.
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device)))
        throw std::runtime_error("no device");
    // The state the game's drawing expects.
    vertices = prepareDrawingDevice(device);
    // Clears to opaque black and the far depth of 1.0 before anything is drawn.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f,
                  0);
    device->BeginScene();
}

D3dCanvas::~D3dCanvas() {
    // The scene opened in the constructor is ended before the device and its resources are
    // released.
    device->EndScene();
    for (IDirect3DTexture9* texture : textures)
        texture->Release();
    vertices->Release();
    device->Release();
    d3d->Release();
}

HRESULT D3dCanvas::draw(const Quad& quad) {
    void* data = nullptr;
    const HRESULT locked = vertices->Lock(0, 0, &data, 0);
    if (FAILED(locked))
        return locked;
    // The buffer holds exactly one quad, so every draw overwrites whatever the previous draw left
    // there.
    std::memcpy(data, quad.data(), sizeof(quad));
    vertices->Unlock();
    return device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
}

HRESULT D3dCanvas::drawTriangles(const Quad& quad) {
    for (const Quad& triangle :
         {Quad{quad[0], quad[1], quad[2], quad[2]}, Quad{quad[0], quad[2], quad[3], quad[3]}}) {
        void* data = nullptr;
        vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, triangle.data(), sizeof(triangle));
        vertices->Unlock();
        if (const HRESULT result = device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 1); FAILED(result))
            return result;
    }
    return D3D_OK;
}

IDirect3DTexture9* D3dCanvas::texture(int width, int height,
                                      const std::vector<std::uint32_t>& texels) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTexture(device, UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, &texture)))
        throw std::runtime_error("no texture");
    textures.push_back(texture);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Rows are copied one at a time because the locked Pitch may be wider than width*4 bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch,
                    texels.data() + std::size_t(y) * width, std::size_t(width) * 4);
    texture->UnlockRect(0);
    return texture;
}

Image D3dCanvas::capture() {
    BITMAP* shot = create_bitmap_ex(32, width, height);
    // EXPECT_EQ records a failed Present as a test failure, and the bitmap is still read.
    EXPECT_EQ(device->Present(nullptr, nullptr, d3d9::windowFromBitmap(shot), nullptr), D3D_OK);
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = getpixel(shot, x, y);
            // Pixels are stored row by row, which is the order Image::at indexes.
            image.pixels.push_back({getr32(c), getg32(c), getb32(c)});
        }
    destroy_bitmap(shot);
    return image;
}

Quad rectangle(float x, float y, float width, float height, D3DCOLOR colour, float u0, float v0,
               float u1, float v1) {
    // Corners run top left, top right, bottom right, bottom left, each with z 0 and the same
    // colour.
    return {{{x, y, 0, 1, colour, u0, v0},
             {x + width, y, 0, 1, colour, u1, v0},
             {x + width, y + height, 0, 1, colour, u1, v1},
             {x, y + height, 0, 1, colour, u0, v1}}};
}
