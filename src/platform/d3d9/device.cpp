// The software device and the Direct3D object that makes it.
#include "platform/d3d9/d3d9.hpp"

#include "platform/d3d9/present.hpp"
#include "platform/d3d9/rasterizer.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

using d3d9::BlendFactor;
using d3d9::PretransformedVertex;

// Largest back buffer width or height CreateDevice accepts.
constexpr UINT largestBackBufferSide = 8192;
// The stride every bound stream must use and the step between vertices when drawing: 28 bytes.
constexpr UINT vertexSize = sizeof(PretransformedVertex);

// Maps a D3DBLEND value to the rasteriser's factor; an unknown value leaves *factor untouched and
// returns false, which callers turn into D3DERR_INVALIDCALL.
bool blendFactorOf(DWORD value, BlendFactor* factor) {
    switch (value) {
    case D3DBLEND_ZERO:
        *factor = BlendFactor::zero;
        return true;
    case D3DBLEND_ONE:
        *factor = BlendFactor::one;
        return true;
    case D3DBLEND_SRCALPHA:
        *factor = BlendFactor::sourceAlpha;
        return true;
    case D3DBLEND_INVSRCALPHA:
        *factor = BlendFactor::inverseSourceAlpha;
        return true;
    default:
        return false;
    }
}

// Accepts only wrap or clamp, setting *wrap true for wrap; any other value changes nothing and
// returns false.
bool addressOf(DWORD value, bool* wrap) {
    if (value != D3DTADDRESS_WRAP && value != D3DTADDRESS_CLAMP)
        return false;
    *wrap = value == D3DTADDRESS_WRAP;
    return true;
}

// One reference to a texture or vertex buffer, held while the device has it bound, so that
// a Release by the caller cannot pull it from under a draw.
template <class Resource> class Binding {
public:
    Binding() = default;
    ~Binding() { set(nullptr); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    // Takes the new reference before dropping the old, so setting the resource already bound
    // cannot release its last reference in between.
    void set(Resource* resource) {
        if (resource)
            resource->AddRef();
        if (bound)
            bound->Release();
        bound = resource;
    }
    Resource* get() const { return bound; }

private:
    Resource* bound = nullptr;
};

class SoftwareDevice final : public IDirect3DDevice9 {
public:
    // One 16-bit pixel per back buffer position, width times height of them; the scissor rectangle
    // starts as the whole buffer.
    SoftwareDevice(UINT width, UINT height, HWND window)
        : pixels(std::size_t(width) * height), width(int(width)), height(int(height)),
          window(window) {
        scissor = {0, 0, LONG(width), LONG(height)};
    }

    // Scenes do not nest: BeginScene fails while a scene is open, EndScene fails when none is, and
    // DrawPrimitive needs an open scene.
    HRESULT BeginScene() override {
        if (inScene)
            return D3DERR_INVALIDCALL;
        inScene = true;
        return D3D_OK;
    }

    HRESULT EndScene() override {
        if (!inScene)
            return D3DERR_INVALIDCALL;
        inScene = false;
        return D3D_OK;
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float,
                  DWORD) override {
        // Only a whole-buffer clear with no rectangles is supported; D3DCLEAR_ZBUFFER is accepted
        // but does nothing since no depth buffer exists, and z and stencil are ignored.
        if (count != 0 || rects || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) != 0)
            return D3DERR_INVALIDCALL;
        if (flags & D3DCLEAR_TARGET)
            d3d9::clearColorBuffer(colorBuffer(), color);
        return D3D_OK;
    }

    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override {
        const HWND target = destWindowOverride ? destWindowOverride : window;
        if (sourceRect || destRect || dirtyRegion || !target)
            return D3DERR_INVALIDCALL;
        // A false return from the presenter is reported as out of memory.
        if (!presenter.present(colorBuffer(), d3d9::bitmapFromWindow(target)))
            return E_OUTOFMEMORY;
        return D3D_OK;
    }

    // State types not listed fall through to D3DERR_INVALIDCALL.
    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override {
        switch (type) {
        case D3DRS_ALPHABLENDENABLE:
            raster.blend = value != 0;
            return D3D_OK;
        case D3DRS_SRCBLEND:
            return blendFactorOf(value, &raster.source) ? D3D_OK : D3DERR_INVALIDCALL;
        case D3DRS_DESTBLEND:
            return blendFactorOf(value, &raster.destination) ? D3D_OK : D3DERR_INVALIDCALL;
        case D3DRS_SCISSORTESTENABLE:
            scissorTest = value != 0;
            return D3D_OK;
        case D3DRS_LIGHTING:
            // Pre-transformed vertices are never lit.
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        if (stage != 0)
            return D3DERR_INVALIDCALL;
        // Modulate is the only colour operation accepted, so there is nothing to record.
        if (type == D3DTSS_COLOROP)
            return value == D3DTOP_MODULATE ? D3D_OK : D3DERR_INVALIDCALL;
        if (type == D3DTSS_ALPHAOP && (value == D3DTOP_MODULATE || value == D3DTOP_SELECTARG1)) {
            raster.modulateAlpha = value == D3DTOP_MODULATE;
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        if (sampler != 0)
            return D3DERR_INVALIDCALL;
        if (type == D3DSAMP_ADDRESSU)
            return addressOf(value, &raster.wrapU) ? D3D_OK : D3DERR_INVALIDCALL;
        if (type == D3DSAMP_ADDRESSV)
            return addressOf(value, &raster.wrapV) ? D3D_OK : D3DERR_INVALIDCALL;
        return D3DERR_INVALIDCALL;
    }

    HRESULT SetScissorRect(const RECT* rect) override {
        if (!rect)
            return D3DERR_INVALIDCALL;
        // Stored as given, even outside the buffer; DrawPrimitive clamps it to the buffer when the
        // scissor test is on.
        scissor = *rect;
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override {
        if (stage != 0)
            return D3DERR_INVALIDCALL;
        boundTexture.set(texture);
        return D3D_OK;
    }

    HRESULT SetFVF(DWORD value) override {
        if (value != d3d9::pretransformedFvf)
            return D3DERR_INVALIDCALL;
        fvf = value;
        return D3D_OK;
    }

    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
        // Only null, the fixed-function path, is accepted.
        return shader ? D3DERR_INVALIDCALL : D3D_OK;
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override {
        // The stride is checked only when a buffer is given; a null buffer unbinds the stream
        // whatever the stride.
        if (stream != 0 || (buffer && stride != vertexSize))
            return D3DERR_INVALIDCALL;
        boundStream.set(buffer);
        streamOffset = offset;
        return D3D_OK;
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD format, D3DPOOL,
                               IDirect3DVertexBuffer9** buffer, HANDLE*) override {
        // A format of 0 or the one pretransformed format is accepted; usage and pool are ignored.
        if (format != 0 && format != d3d9::pretransformedFvf)
            return D3DERR_INVALIDCALL;
        return d3d9::newVertexBuffer(length, buffer);
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        IDirect3DVertexBuffer9* const stream = boundStream.get();
        if (!inScene || type != D3DPT_TRIANGLEFAN || fvf != d3d9::pretransformedFvf || !stream)
            return D3DERR_INVALIDCALL;
        // A fan of n triangles uses n + 2 vertices; the byte range below is computed in 64 bits.
        const std::uint64_t vertexCount = std::uint64_t(primitiveCount) + 2;
        // Example: two triangles from vertex 0 at offset 0 need 4 * 28 = 112 bytes of the buffer.
        if (streamOffset + (startVertex + vertexCount) * vertexSize > stream->length())
            return D3DERR_INVALIDCALL;
        // An empty draw still goes through the checks above and reports success.
        if (primitiveCount == 0)
            return D3D_OK;

        // A per-draw copy of the states: the clip is the whole buffer, or its intersection with
        // the scissor rectangle when the scissor test is on.
        d3d9::RasterState state = raster;
        state.texture = boundTexture.get();
        state.clipLeft = 0;
        state.clipTop = 0;
        state.clipRight = width;
        state.clipBottom = height;
        if (scissorTest) {
            state.clipLeft = std::max<LONG>(scissor.left, 0);
            state.clipTop = std::max<LONG>(scissor.top, 0);
            state.clipRight = std::min<LONG>(scissor.right, width);
            state.clipBottom = std::min<LONG>(scissor.bottom, height);
        }
        const BYTE* data = stream->bytes() + streamOffset + std::size_t(startVertex) * vertexSize;
        // Copies each vertex out of the byte buffer with memcpy, so an offset that is not a
        // multiple of the float alignment still reads correctly.
        auto vertexAt = [data](std::uint64_t index) {
            PretransformedVertex vertex;
            std::memcpy(&vertex, data + index * vertexSize, vertexSize);
            return vertex;
        };
        // A four-vertex fan is offered first to the rectangle fill and then to the joined-fan
        // fill; when neither returns true it is drawn as two triangles below.
        if (vertexCount == 4) {
            const PretransformedVertex corners[4] = {vertexAt(0), vertexAt(1), vertexAt(2),
                                                     vertexAt(3)};
            if (d3d9::fillRectangleFan(colorBuffer(), state, corners) ||
                d3d9::fillJoinedFan(colorBuffer(), state, corners))
                return D3D_OK;
        }
        // Every triangle shares the first vertex: five vertices give (0,1,2), (0,2,3) and (0,3,4).
        const PretransformedVertex hub = vertexAt(0);
        PretransformedVertex previous = vertexAt(1);
        for (std::uint64_t i = 2; i < vertexCount; ++i) {
            const PretransformedVertex next = vertexAt(i);
            d3d9::fillTriangle(colorBuffer(), state, hub, previous, next);
            previous = next;
        }
        return D3D_OK;
    }

    BOOL ShowCursor(BOOL show) override {
        const BOOL before = cursorShown;
        cursorShown = show != 0;
        return before;
    }

    // The device starts with one reference and deletes itself when the count reaches 0; the
    // private destructor keeps callers from deleting it directly.
    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~SoftwareDevice() override = default;

    // Wraps the pixel vector and its size for the rasteriser and the presenter.
    d3d9::ColorBuffer colorBuffer() { return {pixels.data(), width, height}; }

    std::vector<std::uint16_t> pixels;
    int width;
    int height;
    HWND window;
    d3d9::Presenter presenter;
    ULONG references = 1;
    bool inScene = false;
    // Blend, alpha and addressing states; the clip is worked out per draw.
    d3d9::RasterState raster;
    bool scissorTest = false;
    RECT scissor;
    Binding<IDirect3DTexture9> boundTexture;
    Binding<IDirect3DVertexBuffer9> boundStream;
    UINT streamOffset = 0;
    DWORD fvf = 0;
    BOOL cursorShown = 1;
};

class SoftwareDirect3D final : public IDirect3D9 {
public:
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (!parameters || adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        const D3DPRESENT_PARAMETERS& p = *parameters;
        // Size and swap errors are invalid calls; an unsupported format, multisampling or depth
        // format is reported as not available.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 ||
            p.BackBufferWidth > largestBackBufferSide ||
            p.BackBufferHeight > largestBackBufferSide || p.BackBufferCount > 1 ||
            p.SwapEffect != D3DSWAPEFFECT_DISCARD)
            return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat != D3DFMT_R5G6B5 || p.MultiSampleType != D3DMULTISAMPLE_NONE ||
            (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat != D3DFMT_D16))
            return D3DERR_NOTAVAILABLE;
        // A bad_alloc thrown while building the device, such as for its pixel vector, becomes
        // E_OUTOFMEMORY.
        try {
            *device = new SoftwareDevice(p.BackBufferWidth, p.BackBufferHeight,
                                         p.hDeviceWindow ? p.hDeviceWindow : focusWindow);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~SoftwareDirect3D() override = default;

    ULONG references = 1;
};

} // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // A failed allocation returns null, as a wrong version does.
    return new (std::nothrow) SoftwareDirect3D();
}
