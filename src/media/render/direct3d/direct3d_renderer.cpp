#include "media/render/direct3d/direct3d_renderer.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/render/pie_rim.hpp"
#include "media/render/texture_pixels.hpp"
#include "platform/d3d9/d3d9.hpp"
#include "platform/x11_window.hpp"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using d3d9::PretransformedVertex;

bool setMode(int card) {
    return set_gfx_mode(card, settings.screenWidth, settings.screenHeight, 0, 0) == 0;
}

// Some X11 full-screen drivers report success while the window they show is smaller.
bool setFullScreenMode() {
    if (!setMode(GFX_AUTODETECT_FULLSCREEN))
        return false;
    if (gfx_driver->w != settings.screenWidth || gfx_driver->h != settings.screenHeight)
        return false;
    int shownW = 0;
    int shownH = 0;
    if (!platform::shownWindowSize("Quorbel", shownW, shownH))
        return true;
    return shownW >= settings.screenWidth && shownH >= settings.screenHeight;
}

// Full screen when asked for and the machine gives it, else a window. Returns whether the
// mode is a window.
bool openScreen(bool fullScreen) {
    if (fullScreen) {
        if (setFullScreenMode())
            return false;
        errorLog << "Warning: Unable to set full screen D3D mode, trying a window.  "
                 << allegro_error << "\n";
    }
    if (!setMode(GFX_AUTODETECT_WINDOWED))
        throw "Unable to setup allegro to work with Direct-X.";
    return true;
}

// The picture's pixels as A8R8G8B8 texels of a texture of its own size.
IDirect3DTexture9* createD3dTexture(IDirect3DDevice9* device, BITMAP* picture) {
    IDirect3DTexture9* texture = nullptr;
    const HRESULT made = D3DXCreateTexture(device, UINT(picture->w), UINT(picture->h), 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    if (FAILED(made)) {
        errorLog << "D3DXCreateTexture failed with: " << made << "\n";
        throw "The function D3DXCreateTexture failed.";
    }
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        throw "Unable to LockRect";
    }
    const int depth = bitmap_color_depth(picture);
    const bool direct = depth == 32 && is_memory_bitmap(picture);
    for (int y = 0; y < picture->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(locked.pBits) +
                                                     std::ptrdiff_t(y) * locked.Pitch);
        const auto* line = reinterpret_cast<const std::uint32_t*>(picture->line[y]);
        for (int x = 0; x < picture->w; ++x) {
            const int c = direct ? int(line[x]) : getpixel(picture, x, y);
            row[x] = D3DCOLOR_ARGB(geta_depth(depth, c), getr_depth(depth, c), getg_depth(depth, c),
                                   getb_depth(depth, c));
        }
    }
    if (FAILED(texture->UnlockRect(0))) {
        texture->Release();
        throw "Unable to UnlockRect";
    }
    return texture;
}

// Where a vertex lies and which texel it shows.
struct Corner {
    float x;
    float y;
    float u;
    float v;
};
using Corners = Corner[4];

// Components outside 0..1 are limited first: wrapping them would turn 1.2 into dark red.
D3DCOLOR pack(const Color& c) {
    return D3DCOLOR_ARGB(unsigned(colorByte(c.a)), unsigned(colorByte(c.r)),
                         unsigned(colorByte(c.g)), unsigned(colorByte(c.b)));
}

void setBlend(IDirect3DDevice9* device, D3DBLEND destination) {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

void setAddressing(IDirect3DDevice9* device, D3DTEXTUREADDRESS mode) {
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
}

// Writes the four vertices into the shared buffer and draws them as a fan with the texture,
// or untextured with none (their u and v are then left as they were). A buffer that cannot
// be locked skips the draw rather than repeat the vertices of the one before.
void drawFan(const D3D_INFO& d3d, const Corners& corners, const D3DCOLOR (&colours)[4],
             IDirect3DTexture9* texture) {
    void* data = nullptr;
    if (!d3d.vertexBuffer || FAILED(d3d.vertexBuffer->Lock(0, 0, &data, 0)))
        return;
    auto* out = static_cast<unsigned char*>(data);
    const std::size_t written =
        texture ? sizeof(PretransformedVertex) : offsetof(PretransformedVertex, u);
    for (int i = 0; i < 4; ++i) {
        const PretransformedVertex vertex{corners[i].x, corners[i].y, 0.0f,        1.0f,
                                          colours[i],   corners[i].u, corners[i].v};
        std::memcpy(out + i * sizeof(PretransformedVertex), &vertex, written);
    }
    d3d.vertexBuffer->Unlock();
    d3d.device->SetTexture(0, texture);
    d3d.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
}

// Everything a textured draw shares: additive blending or none, blending off when opaque,
// wrapping when tiled, set for `draw` and put back after it.
template <class Draw>
void withTexturedStates(IDirect3DDevice9* device, const Color& c, bool opaque, bool tiled,
                        Draw&& draw) {
    if (c.additive)
        setBlend(device, D3DBLEND_ONE);
    if (opaque)
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    if (tiled)
        setAddressing(device, D3DTADDRESS_WRAP);
    draw();
    if (tiled)
        setAddressing(device, D3DTADDRESS_CLAMP);
    if (opaque)
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    if (c.additive)
        setBlend(device, D3DBLEND_INVSRCALPHA);
}

// The four corners drawn with the picture, tinted by the colour.
void drawTextured(const D3D_INFO& d3d, const Bitmap* bmp, const Color& c, bool opaque,
                  const Corners& corners, bool tiled = false) {
    IDirect3DTexture9* texture = bmp->direct3DTexture();
    if (!d3d.device || !texture)
        return;
    const D3DCOLOR colour = pack(c);
    withTexturedStates(d3d.device, c, opaque, tiled, [&] {
        drawFan(d3d, corners, {colour, colour, colour, colour}, texture);
    });
}

// A pie's centre and rim, a degree apart, with their texels.
constexpr UINT pieFanVertices = 2 + 360 + 1;

// The picture upright in the box with the top-left corner (x, y).
void setBox(Corners& corners, const Bitmap* bmp, float x, float y, float w, float h) {
    corners[0] = {x, y, 0.0f, 0.0f};
    corners[1] = {x + w, y, bmp->umax, 0.0f};
    corners[2] = {x + w, y + h, bmp->umax, bmp->vmax};
    corners[3] = {x, y + h, 0.0f, bmp->vmax};
}

// Places the corner offsets (x, y) turned by `rotation` turns, clockwise on the screen,
// around (aboutX, aboutY).
void turn(Corners& corners, const float (&offsets)[4][2], float rotation, float aboutX,
          float aboutY) {
    const double a = double(rotation) * 2.0 * M_PI;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double x = offsets[i][0];
        const double y = offsets[i][1];
        corners[i].x = float(x * cosA - y * sinA + aboutX);
        corners[i].y = float(x * sinA + y * cosA + aboutY);
    }
}

} // namespace

D3D_INFO* currentDirect3D() {
    Renderer* renderer = currentRenderer();
    if (!renderer || renderer->kind() != DRIVER_DIRECT3D)
        return nullptr;
    D3D_INFO& info = static_cast<Direct3DRenderer*>(renderer)->info();
    return info.device ? &info : nullptr;
}

void Direct3DRenderer::setUp(const ScreenRequest& request) {
    gameLog << "Trying to load D3D renderer.\n";
    set_color_depth(32);
    const bool windowed = openScreen(request.fullScreen);

    info_.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!info_.d3d)
        throw "Error creating Direct3D Object.";

    // The back buffer is the 640x480 design screen, which the device's present stretches
    // over the whole Allegro screen, as OpenGL's projection does.
    const HWND window = d3d9::windowFromBitmap(screen);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 640;
    parameters.BackBufferHeight = 480;
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = windowed ? 1 : 0;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (FAILED(info_.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                       &info_.device))) {
        info_.device = nullptr;
        throw "Error Creating Direct3D Device.";
    }

    if (request.modeSet)
        request.modeSet();

    info_.vertexBuffer = prepareDrawingDevice(info_.device);

    gameLog << "D3D Renderer loaded successfully.\n";
}

void Direct3DRenderer::release() {
    if (info_.fanBuffer)
        info_.fanBuffer->Release();
    info_.fanBuffer = nullptr;
    // The device keeps its own hold on the buffer while it is bound; this is the set-up's.
    if (info_.vertexBuffer)
        info_.vertexBuffer->Release();
    info_.vertexBuffer = nullptr;
    if (info_.device)
        info_.device->Release();
    info_.device = nullptr;
    if (info_.d3d)
        info_.d3d->Release();
    info_.d3d = nullptr;
}

void Direct3DRenderer::beginFrame() {
    if (!info_.device || FAILED(info_.device->BeginScene()))
        throw "Unable to begin scene.";
}

void Direct3DRenderer::clearFrame() {
    if (info_.device)
        info_.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                            D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0);
}

void Direct3DRenderer::present() {
    if (!info_.device)
        return;
    info_.device->EndScene();
    // Said once: a frame that cannot be shown now will not be the last.
    static bool presentFailed = false;
    if (FAILED(info_.device->Present(nullptr, nullptr, nullptr, nullptr)) && !presentFailed) {
        presentFailed = true;
        errorLog << "Warning: Unable to present the frame.\n";
    }
}

void Direct3DRenderer::createTexture(TextureEntry& entry, BITMAP* picture) {
    keepPaddedPixels(entry, picture, "Unable to make resized d3dTexture from Allegro bitmap.");
    rebuildTexture(entry);
}

void Direct3DRenderer::rebuildTexture(TextureEntry& entry) {
    entry.d3dTexture = entry.pixels ? createD3dTexture(info_.device, entry.pixels) : nullptr;
    if (!entry.d3dTexture)
        throw "Unable to make d3dTexture from Allegro bitmap.";
}

void Direct3DRenderer::releaseTexture(TextureEntry& entry) {
    if (entry.d3dTexture)
        entry.d3dTexture->Release();
    entry.d3dTexture = nullptr;
}

void Direct3DRenderer::drawSprite(const Bitmap* bmp, double x, double y, const Color& c,
                                  bool opaque) {
    Corners corners;
    setBox(corners, bmp, float(x), float(y), float(bmp->w), float(bmp->h));
    drawTextured(info_, bmp, c, opaque, corners);
}

void Direct3DRenderer::drawRotated(const Bitmap* bmp, double dx, double dy, float scaleX,
                                   float scaleY, float rotation, const Color& c, bool opaque) {
    // Whole pixels, as the picture's corner.
    const int x = int(dx);
    const int y = int(dy);
    const float sw = float(bmp->w) * scaleX;
    const float sh = float(bmp->h) * scaleY;
    Corners corners;
    setBox(corners, bmp, float(x), float(y), sw, sh);
    if (rotation != 0.0f) {
        // Turned sprites keep whole-pixel corner offsets around their centre.
        const float cx = float(x) + sw * 0.5f;
        const float cy = float(y) + sh * 0.5f;
        const float x0 = float(x) - std::trunc(cx);
        const float y0 = float(y) - std::trunc(cy);
        const float x1 = x0 + std::trunc(sw);
        const float y1 = y0 + std::trunc(sh);
        turn(corners, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rotation, cx, cy);
    }
    drawTextured(info_, bmp, c, opaque, corners);
}

void Direct3DRenderer::drawPivotedScaled(const Bitmap* bmp, int x, int y, int pivotX, int pivotY,
                                         float scaleX, float scaleY, float rotation, const Color& c,
                                         bool opaque) {
    const float sw = std::trunc(float(bmp->w) * scaleX);
    const float sh = std::trunc(float(bmp->h) * scaleY);
    const float left = -float(pivotX);
    const float top = -float(pivotY);
    Corners corners;
    // The sprite's texture corners; the positions come from the turn.
    setBox(corners, bmp, 0.0f, 0.0f, 0.0f, 0.0f);
    turn(corners, {{left, top}, {sw + left, top}, {sw + left, sh + top}, {left, sh + top}},
         rotation, float(x), float(y));
    drawTextured(info_, bmp, c, opaque, corners);
}

void Direct3DRenderer::drawTiled(const Bitmap* bmp, int x, int y, float w, float h, float u,
                                 float v, const Color& c, bool opaque) {
    // Repeats by the picture's own size: only pictures with power-of-two sides tile cleanly.
    // The pattern lies as OpenGL's repeating texture lays it: u picture widths to the left,
    // and from the bottom edge up, v picture heights down.
    const float across = w / float(bmp->w);
    const float down = h / float(bmp->h);
    const float left = float(x);
    const float top = float(y);
    const Corners corners = {{left, top, u, -down - v},
                             {left + w, top, across + u, -down - v},
                             {left + w, top + h, across + u, -v},
                             {left, top + h, u, -v}};
    drawTextured(info_, bmp, c, opaque, corners, true);
}

void Direct3DRenderer::drawPie(const Bitmap* bmp, int x, int y, int radius, float startAngle,
                               float endAngle, const Color& c, bool opaque) {
    IDirect3DTexture9* texture = bmp->direct3DTexture();
    const PieRim rim = pieRim(startAngle, endAngle);
    if (!info_.device || !texture || rim.steps < 2)
        return;
    // Its own buffer: the fan holds a vertex for each degree of the rim.
    if (!info_.fanBuffer &&
        FAILED(info_.device->CreateVertexBuffer(pieFanVertices * sizeof(PretransformedVertex), 0,
                                                d3d9::pretransformedFvf, D3DPOOL_MANAGED,
                                                &info_.fanBuffer, nullptr)))
        info_.fanBuffer = nullptr;
    void* data = nullptr;
    const int count = std::min(rim.steps + 1, int(pieFanVertices));
    if (!info_.fanBuffer || FAILED(info_.fanBuffer->Lock(0, 0, &data, 0)))
        return;
    // The picture spread over the disc's square as OpenGL maps it, upside down: the rim
    // straight below the centre shows the picture's top row.
    const D3DCOLOR colour = pack(c);
    PretransformedVertex fan[pieFanVertices];
    fan[0] = {float(x), float(y), 0.0f, 1.0f, colour, 0.5f, 0.5f};
    for (int i = 1; i < count; ++i) {
        const double a = rim.angle(i - 1);
        const double s = std::sin(a);
        const double co = std::cos(a);
        fan[i] = {float(x + s * radius),
                  float(y + co * radius),
                  0.0f,
                  1.0f,
                  colour,
                  float((bmp->umax - 0.5) * (1 + s)),
                  float(1.0 - (bmp->vmax - 0.5) * (1 + co))};
    }
    std::memcpy(data, fan, std::size_t(count) * sizeof(PretransformedVertex));
    info_.fanBuffer->Unlock();
    IDirect3DDevice9* device = info_.device;
    withTexturedStates(device, c, opaque, false, [&] {
        device->SetStreamSource(0, info_.fanBuffer, 0, sizeof(PretransformedVertex));
        device->SetTexture(0, texture);
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, UINT(count - 2));
        device->SetStreamSource(0, info_.vertexBuffer, 0, sizeof(PretransformedVertex));
    });
}

void Direct3DRenderer::drawGradientRect(int x, int y, int w, int h, const Color& topLeft,
                                        const Color& topRight, const Color& bottomRight,
                                        const Color& bottomLeft) {
    if (!info_.device)
        return;
    const float left = float(x);
    const float top = float(y);
    const float right = float(x + w);
    const float bottom = float(y + h);
    const Corners corners = {
        {left, top, 0, 0}, {right, top, 0, 0}, {right, bottom, 0, 0}, {left, bottom, 0, 0}};
    drawFan(info_, corners, {pack(topLeft), pack(topRight), pack(bottomRight), pack(bottomLeft)},
            nullptr);
}

void Direct3DRenderer::drawLine(int x1, int y1, int x2, int y2, int width, const Color& from,
                                const Color& to) {
    if (!info_.device)
        return;
    // The direction from the first point to the second, vertical lines included.
    const double a = std::atan2(double(y2 - y1), double(x2 - x1));
    const float px = float(std::cos(a - M_PI / 2) * width * 0.5);
    const float py = float(std::sin(a - M_PI / 2) * width * 0.5);
    const bool additive = from.additive || to.additive;
    if (additive)
        setBlend(info_.device, D3DBLEND_ONE);
    const D3DCOLOR start = pack(from);
    const D3DCOLOR end = pack(to);
    const Corners corners = {{float(x1) + px, float(y1) + py, 0, 0},
                             {float(x2) + px, float(y2) + py, 0, 0},
                             {float(x2) - px, float(y2) - py, 0, 0},
                             {float(x1) - px, float(y1) - py, 0, 0}};
    drawFan(info_, corners, {start, end, end, start}, nullptr);
    if (additive)
        setBlend(info_.device, D3DBLEND_INVSRCALPHA);
}

void Direct3DRenderer::setClipRect(int x, int y, int w, int h) {
    if (!info_.device)
        return;
    info_.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    const RECT rect{x, y, x + w, y + h};
    info_.device->SetScissorRect(&rect);
}

void Direct3DRenderer::clearClipRect() {
    if (info_.device)
        info_.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
}

void Direct3DRenderer::saveScreenshot(const std::string&) {
    // Screenshots are taken of OpenGL frames only.
}

IDirect3DVertexBuffer9* prepareDrawingDevice(IDirect3DDevice9* device) {
    constexpr DWORD fvf = d3d9::pretransformedFvf;
    constexpr UINT vertexSize = sizeof(PretransformedVertex);
    device->ShowCursor(0);
    device->SetVertexShader(nullptr);
    device->SetFVF(fvf);
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(
            device->CreateVertexBuffer(4 * vertexSize, 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr)))
        buffer = nullptr;
    device->SetStreamSource(0, buffer, 0, vertexSize);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    return buffer;
}
