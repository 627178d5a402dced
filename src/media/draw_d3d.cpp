/*
 * Draws each operation as one fan of four pre-transformed vertices on the device returned by
 * currentDirect3D(). Textured draws build their Corners (a position and a texel per vertex) with
 * setBox, turn or by hand, then pass them to drawTextured. drawTextured changes the blend,
 * alpha-blend and addressing states around drawFan and afterwards puts them back to what
 * prepareDrawingDevice set. drawFan writes into the single four-vertex buffer, so
 * prepareDrawingDevice must have made it and bound it to stream 0 first. The untextured gradient
 * and line call drawFan directly with four packed colours.
 */
#include "media/draw_d3d.hpp"

#include "app/conf.hpp"
#include "media/bitmap.hpp"
#include "platform/d3d9/d3d9.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using d3d9::PretransformedVertex;

// Where a vertex lies and which texel it shows.
struct Corner {
    // Position in back-buffer pixels, used as given because the vertices are pre-transformed.
    float x;
    float y;
    // Texture coordinates; 0..umax and 0..vmax cover the picture itself.
    float u;
    float v;
};
using Corners = Corner[4];

// Components outside 0..1 are limited first: wrapping them would turn 1.2 into dark red.
D3DCOLOR pack(const Color& c) {
    // Each component becomes one byte through colorByte, packed in Direct3D's alpha, red, green,
    // blue order.
    return D3DCOLOR_ARGB(unsigned(colorByte(c.a)), unsigned(colorByte(c.r)),
                         unsigned(colorByte(c.g)), unsigned(colorByte(c.b)));
}

// The source is always weighted by its alpha and only the destination factor changes: ONE adds,
// INVSRCALPHA is the normal mix that prepareDrawingDevice sets.
void setBlend(IDirect3DDevice9* device, D3DBLEND destination) {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

// U and V are set together on sampler 0, the only stage these draws use.
void setAddressing(IDirect3DDevice9* device, D3DTEXTUREADDRESS mode) {
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
}

// Writes the four vertices into the shared buffer and draws them as a fan with the texture,
// or untextured with none (their u and v are then left as they were). A buffer that cannot
// be locked skips the draw rather than repeat the vertices of the one before.
void drawFan(const Conf::D3D_INFO& d3d, const Corners& corners, const D3DCOLOR (&colours)[4],
             IDirect3DTexture9* texture) {
    void* data = nullptr;
    if (!d3d.vertexBuffer || FAILED(d3d.vertexBuffer->Lock(0, 0, &data, 0)))
        return;
    auto* out = static_cast<unsigned char*>(data);
    // offsetof(..., u) counts the bytes of position, rhw and colour, so an untextured copy stops
    // just before the texture coordinates.
    const std::size_t written =
        texture ? sizeof(PretransformedVertex) : offsetof(PretransformedVertex, u);
    for (int i = 0; i < 4; ++i) {
        // z 0 and rhw 1: the position is taken as a screen pixel with no perspective.
        const PretransformedVertex vertex{corners[i].x, corners[i].y, 0.0f,        1.0f,
                                          colours[i],   corners[i].u, corners[i].v};
        std::memcpy(out + i * sizeof(PretransformedVertex), &vertex, written);
    }
    d3d.vertexBuffer->Unlock();
    // A null texture turns texturing off for the gradient and the line.
    d3d.device->SetTexture(0, texture);
    // A fan of four vertices gives the triangles 0-1-2 and 0-2-3, so the corners must go round the
    // quad in order.
    d3d.device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
}

// Everything a textured draw shares: the tint, additive blending or none, the texture.
void drawTextured(const Bitmap* bmp, const Color& c, bool opaque, const Corners& corners,
                  bool tiled = false) {
    // With no device, or a picture without a Direct3D texture, nothing is drawn and no state is
    // touched.
    const Conf::D3D_INFO* d3d = currentDirect3D();
    if (!d3d || !bmp->d3dTexture)
        return;
    IDirect3DDevice9* device = d3d->device;
    const D3DCOLOR colour = pack(c);
    // Each undo step below runs only if its matching step here ran, so the device always leaves in
    // the prepared state: normal alpha blending, clamped addressing.
    if (c.additive)
        setBlend(device, D3DBLEND_ONE);
    if (opaque)
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    if (tiled)
        setAddressing(device, D3DTADDRESS_WRAP);
    drawFan(*d3d, corners, {colour, colour, colour, colour}, bmp->d3dTexture);
    if (tiled)
        setAddressing(device, D3DTADDRESS_CLAMP);
    if (opaque)
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    if (c.additive)
        setBlend(device, D3DBLEND_INVSRCALPHA);
}

// The picture upright in the box with the top-left corner (x, y).
void setBox(Corners& corners, const Bitmap* bmp, float x, float y, float w, float h) {
    // Corners go top-left, top-right, bottom-right, bottom-left, the order drawFan's fan needs.
    corners[0] = {x, y, 0.0f, 0.0f};
    corners[1] = {x + w, y, bmp->umax, 0.0f};
    corners[2] = {x + w, y + h, bmp->umax, bmp->vmax};
    corners[3] = {x, y + h, 0.0f, bmp->vmax};
}

// Places the corner offsets (x, y) turned by `rotation` turns, clockwise on the screen,
// around (aboutX, aboutY).
void turn(Corners& corners, const float (&offsets)[4][2], float rotation, float aboutX,
          float aboutY) {
    // Turns to radians, so 0.25 gives pi/2. Because y points down, this matrix turns clockwise on
    // the screen: the offset (1, 0) goes to (0, 1), straight below.
    const double a = double(rotation) * 2.0 * M_PI;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double x = offsets[i][0];
        const double y = offsets[i][1];
        // Worked in double, then stored back as float.
        corners[i].x = float(x * cosA - y * sinA + aboutX);
        corners[i].y = float(x * sinA + y * cosA + aboutY);
    }
}

} // namespace

void drawSpriteD3d(const Bitmap* bmp, int x, int y, const Color& c, bool opaque) {
    Corners corners;
    setBox(corners, bmp, float(x), float(y), float(bmp->w), float(bmp->h));
    drawTextured(bmp, c, opaque, corners);
}

void drawSpriteD3d(const Bitmap* bmp, double x, double y, const Color& c, bool opaque) {
    Corners corners;
    setBox(corners, bmp, float(x), float(y), float(bmp->w), float(bmp->h));
    drawTextured(bmp, c, opaque, corners);
}

void drawRotatedD3d(const Bitmap* bmp, int x, int y, float scaleX, float scaleY, float rotation,
                    const Color& c, bool opaque) {
    const float sw = float(bmp->w) * scaleX;
    const float sh = float(bmp->h) * scaleY;
    Corners corners;
    setBox(corners, bmp, float(x), float(y), sw, sh);
    // Without a turn, the box from setBox stays as it is, fractional scaled size included.
    if (rotation != 0.0f) {
        // Turned sprites keep whole-pixel corner offsets around their centre.
        const float cx = float(x) + sw * 0.5f;
        const float cy = float(y) + sh * 0.5f;
        // Example: x = 10 and sw = 15 give cx = 17.5, x0 = 10 - 17 = -7 and x1 = -7 + 15 = 8; the
        // offsets are whole while the centre keeps its half.
        const float x0 = float(x) - std::trunc(cx);
        const float y0 = float(y) - std::trunc(cy);
        const float x1 = x0 + std::trunc(sw);
        const float y1 = y0 + std::trunc(sh);
        turn(corners, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rotation, cx, cy);
    }
    drawTextured(bmp, c, opaque, corners);
}

void drawPivotedScaledD3d(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float scaleX,
                          float scaleY, float rotation, const Color& c, bool opaque) {
    // Scaled sizes are cut to whole pixels before the corners are placed.
    const float sw = std::trunc(float(bmp->w) * scaleX);
    const float sh = std::trunc(float(bmp->h) * scaleY);
    const float left = -float(pivotX);
    const float top = -float(pivotY);
    Corners corners;
    // The sprite's texture corners; the positions come from the turn.
    setBox(corners, bmp, 0.0f, 0.0f, 0.0f, 0.0f);
    // The box is shifted so the pivot sits at the origin, then turned and moved to (x, y).
    // Example: pivot (8, 4), sw 16, sh 8, rotation 0 give corners from (x - 8, y - 4) to (x + 8, y
    // + 4).
    turn(corners, {{left, top}, {sw + left, top}, {sw + left, sh + top}, {left, sh + top}},
         rotation, float(x), float(y));
    drawTextured(bmp, c, opaque, corners);
}

void drawPivotedD3d(const Bitmap* bmp, int x, int y, int pivotX, int pivotY, float rotation,
                    const Color& c, bool opaque) {
    // Unscaled is the scaled form with both scales 1.
    drawPivotedScaledD3d(bmp, x, y, pivotX, pivotY, 1.0f, 1.0f, rotation, c, opaque);
}

void drawTiledD3d(const Bitmap* bmp, int x, int y, float w, float h, float u, float v,
                  const Color& c, bool opaque) {
    // Repeats by the picture's own size: only pictures with power-of-two sides tile cleanly.
    const float across = w / float(bmp->w);
    const float down = h / float(bmp->h);
    const float left = float(x);
    const float top = float(y);
    const Corners corners = {{left, top, -u, -v},
                             {left + w, top, across - u, -v},
                             {left + w, top + h, across - u, down - v},
                             {left, top + h, -u, down - v}};
    // true switches addressing to wrap for this draw only.
    drawTextured(bmp, c, opaque, corners, true);
}

void drawPieD3d(const Bitmap* bmp, int x, int y, int radius, float startAngle, float endAngle,
                const Color& c, bool opaque) {
    (void)radius;
    (void)startAngle;
    (void)endAngle;
    // Integer halving: a 33-wide picture at x = 100 starts at 84.
    drawSpriteD3d(bmp, x - bmp->w / 2, y - bmp->h / 2, c, opaque);
}

void drawGradientRectD3d(int x, int y, int w, int h, const Color& topLeft, const Color& topRight,
                         const Color& bottomRight, const Color& bottomLeft) {
    const Conf::D3D_INFO* d3d = currentDirect3D();
    if (!d3d)
        return;
    const float left = float(x);
    const float top = float(y);
    // Right and bottom are summed as ints before the conversion.
    const float right = float(x + w);
    const float bottom = float(y + h);
    const Corners corners = {
        {left, top, 0, 0}, {right, top, 0, 0}, {right, bottom, 0, 0}, {left, bottom, 0, 0}};
    // Colours in corner order, so each corner gets its own and Direct3D shades between them; with
    // no texture the u and v are not written.
    drawFan(*d3d, corners, {pack(topLeft), pack(topRight), pack(bottomRight), pack(bottomLeft)},
            nullptr);
}

void drawLineD3d(int x1, int y1, int x2, int y2, int width, const Color& from, const Color& to) {
    const Conf::D3D_INFO* d3d = currentDirect3D();
    if (!d3d)
        return;
    // The direction from the first point to the second, vertical lines included.
    const double a = std::atan2(double(y2 - y1), double(x2 - x1));
    // A quarter turn back from the direction gives the perpendicular, and (px, py) is half the
    // width along it. Example: (0, 0) to (10, 0) with width 4 gives a = 0 and (px, py) = (0, -2),
    // so the quad spans y = -2..2.
    const float px = float(std::cos(a - M_PI / 2) * width * 0.5);
    const float py = float(std::sin(a - M_PI / 2) * width * 0.5);
    // Either end being additive makes the whole line additive.
    const bool additive = from.additive || to.additive;
    if (additive)
        setBlend(d3d->device, D3DBLEND_ONE);
    const D3DCOLOR start = pack(from);
    const D3DCOLOR end = pack(to);
    const Corners corners = {{float(x1) + px, float(y1) + py, 0, 0},
                             {float(x2) + px, float(y2) + py, 0, 0},
                             {float(x2) - px, float(y2) - py, 0, 0},
                             {float(x1) - px, float(y1) - py, 0, 0}};
    // The start colour is on both corners at the first point and the end colour on both at the
    // second, so the colour fades along the line.
    drawFan(*d3d, corners, {start, end, end, start}, nullptr);
    if (additive)
        setBlend(d3d->device, D3DBLEND_INVSRCALPHA);
}

void setClipRectD3d(int x, int y, int w, int h) {
    const Conf::D3D_INFO* d3d = currentDirect3D();
    if (!d3d)
        return;
    // Scissoring stays on until clearClipRectD3d.
    d3d->device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    // Right and bottom are exclusive in a scissor rectangle, so it covers exactly w by h pixels.
    const RECT rect{x, y, x + w, y + h};
    d3d->device->SetScissorRect(&rect);
}

void clearClipRectD3d() {
    if (const Conf::D3D_INFO* d3d = currentDirect3D())
        d3d->device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
}

IDirect3DVertexBuffer9* prepareDrawingDevice(IDirect3DDevice9* device) {
    constexpr DWORD fvf = d3d9::pretransformedFvf;
    constexpr UINT vertexSize = sizeof(PretransformedVertex);
    device->ShowCursor(0);
    // No vertex shader: the fixed pipeline takes the pre-transformed FVF vertices as they are.
    device->SetVertexShader(nullptr);
    device->SetFVF(fvf);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Room for exactly four vertices, the most any draw writes. The managed pool keeps the buffer
    // across a device reset.
    if (FAILED(
            device->CreateVertexBuffer(4 * vertexSize, 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr)))
        buffer = nullptr;
    device->SetStreamSource(0, buffer, 0, vertexSize);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // The normal blend that drawTextured and drawLineD3d return to after each change.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // MODULATE multiplies the texture's alpha by the vertex alpha, which is how the colour's alpha
    // fades textured draws.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    return buffer;
}
