/*
 * Opens a 640 x 480 Allegro window, creates a Direct3D 9 device on the window behind Allegro's
 * screen bitmap, clears it to red, draws a blue quad into its bottom-right corner and presents it.
 * The result is then checked twice: through Allegro's screen bitmap, and in the real window found
 * by its title on the X display. The window title set first is what `findWindow` later searches
 * for, so the two must match.
 */
#include "platform/d3d9/d3d9.hpp"
#include "support/game_process.hpp"
#include "support/window_pixels.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

TEST(D3d9WindowTest, PresentShowsTheBackBufferInTheAllegroWindow) {
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    // The window is found by this title further down.
    set_window_title("d3d9 present");
    set_color_depth(32);
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0) << allegro_error;

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 640;
    parameters.BackBufferHeight = 480;
    // A 16-bit back buffer; pure red and pure blue come through it unchanged, so the exact
    // comparisons below can hold.
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // Direct3D presents into the window that Allegro already opened.
    parameters.hDeviceWindow = d3d9::windowFromBitmap(screen);
    parameters.Windowed = 1;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, parameters.hDeviceWindow,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
              D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    device->SetFVF(d3d9::pretransformedFvf);
    // 112 bytes holds the four 28-byte vertices of one quad, matching the stride given to
    // SetStreamSource.
    device->CreateVertexBuffer(112, 0, d3d9::pretransformedFvf, D3DPOOL_MANAGED, &buffer, nullptr);
    device->SetStreamSource(0, buffer, 0, 28);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // 0xFFFF0000 is opaque red as an ARGB word.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
    const D3DCOLOR blue = 0xFF0000FF;
    // The quad spans x 600..640 and y 400..480, so the last pixel (639, 479) is inside it and (10,
    // 10) keeps the red clear.
    const d3d9::PretransformedVertex quad[4] = {{600, 400, 0, 1, blue, 0, 0},
                                                {640, 400, 0, 1, blue, 0, 0},
                                                {640, 480, 0, 1, blue, 0, 0},
                                                {600, 480, 0, 1, blue, 0, 0}};
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof(quad));
    buffer->Unlock();
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // First through Allegro's screen bitmap, then in the X window itself, which may need time to
    // show the presented frame.
    EXPECT_EQ(getpixel(screen, 10, 10), makecol(255, 0, 0));
    EXPECT_EQ(getpixel(screen, 639, 479), makecol(0, 0, 255));
    const char* name = std::getenv("DISPLAY");
    ASSERT_NE(name, nullptr);
    // Waits up to five seconds for a window with this title; 0 means none was found.
    const unsigned long window = findWindow(name, "d3d9 present", std::chrono::seconds(5));
    ASSERT_NE(window, 0u);
    const std::chrono::seconds limit(2);
    // Each pixel is polled for up to two seconds until it takes the wanted colour, and the last
    // colour read is returned.
    EXPECT_EQ(waitForWindowPixel(name, window, 10, 10, 0xFF0000, limit), 0xFF0000u);
    EXPECT_EQ(waitForWindowPixel(name, window, 639, 479, 0x0000FF, limit), 0x0000FFu);

    buffer->Release();
    device->Release();
    d3d->Release();
    allegro_exit();
}

} // namespace
