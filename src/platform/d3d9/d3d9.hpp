// The small Direct3D-9-shaped interface the renderer calls, implemented in software: a device
// fills triangle fans of pre-transformed vertices into a 16-bit back buffer and presents it
// into an Allegro bitmap. Only the calls, states and formats the game uses exist.
#pragma once

#include <cstdint>
#include <memory>

struct BITMAP;

using BYTE = std::uint8_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using HRESULT = std::int32_t;
using HANDLE = void*;
using D3DCOLOR = DWORD;

// The "window" of a device: opaque to callers; here it stands for the Allegro bitmap that
// Present draws into (see d3d9::windowFromBitmap).
struct HWND__;
using HWND = HWND__*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct RGNDATA;
class IDirect3DVertexShader9;
class IDirect3DVertexBuffer9;
class IDirect3DTexture9;
class IDirect3DDevice9;

constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}
constexpr bool FAILED(HRESULT result) {
    return result < 0;
}

constexpr D3DCOLOR D3DCOLOR_ARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
    return D3DCOLOR(((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
}

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_NOTAVAILABLE = HRESULT(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = HRESULT(0x8876086Cu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// Fixed underlying type: a caller may pass any number, which the layer refuses.
enum D3DDEVTYPE : unsigned { D3DDEVTYPE_HAL = 1 };

constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;

enum D3DFORMAT {
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_D16 = 80,
};

enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };

enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1 };

constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;

constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;

// Vertex format bits; the one format drawn is all three (0x144).
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;

enum D3DPRIMITIVETYPE { D3DPT_TRIANGLEFAN = 6 };

enum D3DRENDERSTATETYPE {
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_LIGHTING = 137,
    D3DRS_SCISSORTESTENABLE = 174,
};

enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
};

enum D3DTEXTURESTAGESTATETYPE { D3DTSS_COLOROP = 1, D3DTSS_ALPHAOP = 4 };

enum D3DTEXTUREOP { D3DTOP_SELECTARG1 = 2, D3DTOP_MODULATE = 4 };

enum D3DSAMPLERSTATETYPE { D3DSAMP_ADDRESSU = 1, D3DSAMP_ADDRESSV = 2 };

enum D3DTEXTUREADDRESS { D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 3 };

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

// A texture of A8R8G8B8 texels, one level (0 or 1 asked), any size up to 8192 x 8192, zeroed.
// The device must not be null; it plays no other part.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

namespace d3d9 {
// What a device's CreateVertexBuffer makes: a zeroed buffer of that many bytes.
HRESULT newVertexBuffer(UINT length, IDirect3DVertexBuffer9** buffer);
} // namespace d3d9

// A buffer of vertices. Made by IDirect3DDevice9::CreateVertexBuffer, freed by its last
// Release. Locks do not nest: a second Lock before Unlock fails.
class IDirect3DVertexBuffer9 {
public:
    IDirect3DVertexBuffer9(const IDirect3DVertexBuffer9&) = delete;
    IDirect3DVertexBuffer9& operator=(const IDirect3DVertexBuffer9&) = delete;

    // Size 0 locks from the offset to the end.
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags);
    HRESULT Unlock();
    ULONG AddRef();
    ULONG Release();

    // What the rasteriser reads.
    const BYTE* bytes() const { return storage.get(); }
    UINT length() const { return size; }

private:
    friend HRESULT d3d9::newVertexBuffer(UINT length, IDirect3DVertexBuffer9** buffer);
    explicit IDirect3DVertexBuffer9(UINT length);
    ~IDirect3DVertexBuffer9() = default;

    std::unique_ptr<BYTE[]> storage;
    UINT size;
    ULONG references = 1;
    bool locked = false;
};

// A picture of 32-bit A8R8G8B8 texels, one level, rows of width * 4 bytes. Made by
// D3DXCreateTexture, freed by its last Release.
class IDirect3DTexture9 {
public:
    IDirect3DTexture9(const IDirect3DTexture9&) = delete;
    IDirect3DTexture9& operator=(const IDirect3DTexture9&) = delete;

    // Level 0 only, always the whole picture (no rectangle).
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    ULONG AddRef();
    ULONG Release();

    // What the rasteriser reads.
    const std::uint32_t* texels() const { return storage.get(); }
    UINT width() const { return w; }
    UINT height() const { return h; }

private:
    friend HRESULT D3DXCreateTexture(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                     IDirect3DTexture9**);
    IDirect3DTexture9(UINT width, UINT height);
    ~IDirect3DTexture9() = default;

    std::unique_ptr<std::uint32_t[]> storage;
    UINT w;
    UINT h;
    ULONG references = 1;
    bool locked = false;
};

// The device. Abstract so that tests can stand a recording device in front of the real one;
// the real one starts with Direct3D's own defaults (blending off, source ONE, destination
// ZERO, wrap addressing, the texture's own alpha, scissor test off).
class IDirect3DDevice9 {
public:
    IDirect3DDevice9() = default;
    IDirect3DDevice9(const IDirect3DDevice9&) = delete;
    IDirect3DDevice9& operator=(const IDirect3DDevice9&) = delete;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // No rectangles; D3DCLEAR_TARGET fills the back buffer, the depth buffer is not kept.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    // Copies the back buffer into the override window when one is given, else into the
    // device's window, converted to that bitmap's colour depth. No rectangles or regions.
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // Returns whether the cursor was shown before. Only recorded: the game draws its own.
    virtual BOOL ShowCursor(BOOL show) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirect3DDevice9() = default;
};

class IDirect3D9 {
public:
    IDirect3D9() = default;
    IDirect3D9(const IDirect3D9&) = delete;
    IDirect3D9& operator=(const IDirect3D9&) = delete;

    // One adapter, the hardware type, an R5G6B5 back buffer of the given size, no
    // multisampling, the discard swap effect. The device presents into
    // parameters->hDeviceWindow, or focusWindow when that is null.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice9** device) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirect3D9() = default;
};

// Null unless sdkVersion is D3D_SDK_VERSION.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

namespace d3d9 {

// The handle to pass as a device's window so that Present draws into this bitmap (`screen`
// in the game, a memory bitmap in tests).
inline HWND windowFromBitmap(BITMAP* target) {
    return reinterpret_cast<HWND>(target);
}
inline BITMAP* bitmapFromWindow(HWND window) {
    return reinterpret_cast<BITMAP*>(window);
}

// One vertex of the format D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, as it lies in a
// vertex buffer. z and rhw are not used: the vertices are already on the screen.
struct PretransformedVertex {
    float x;
    float y;
    float z;
    float rhw;
    D3DCOLOR diffuse;
    float u;
    float v;
};
static_assert(sizeof(PretransformedVertex) == 28, "the vertex format is 28 bytes");

constexpr DWORD pretransformedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

} // namespace d3d9
