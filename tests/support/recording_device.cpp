/*
 * Stands in for the current Conf's Direct3D device, which it swaps into the renderer's info on
 * construction and puts back on destruction. Each override first appends one readable line to
 * `calls` and then forwards the call unchanged to the real device, so the frame is still drawn.
 * Textures show under the labels given to `name`. DrawPrimitive also copies four vertices from the
 * renderer's shared vertex buffer into `drawn`. There must be a current Direct3D renderer when one
 * is made, and it must outlive the recorder.
 */
#include "support/recording_device.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Only these five states are named; any other state is written as its number, so the line still
// shows which state was set.
std::string renderStateName(D3DRENDERSTATETYPE state) {
    switch (state) {
    case D3DRS_SRCBLEND:
        return "SRCBLEND";
    case D3DRS_DESTBLEND:
        return "DESTBLEND";
    case D3DRS_ALPHABLENDENABLE:
        return "ALPHABLENDENABLE";
    case D3DRS_LIGHTING:
        return "LIGHTING";
    case D3DRS_SCISSORTESTENABLE:
        return "SCISSORTESTENABLE";
    }
    return std::to_string(int(state));
}

// Only SetRenderState uses this, and only for the SRCBLEND and DESTBLEND values; any other blend
// value is written as its number.
std::string blendName(DWORD value) {
    switch (value) {
    case D3DBLEND_ZERO:
        return "ZERO";
    case D3DBLEND_ONE:
        return "ONE";
    case D3DBLEND_SRCALPHA:
        return "SRCALPHA";
    case D3DBLEND_INVSRCALPHA:
        return "INVSRCALPHA";
    }
    return std::to_string(value);
}

// Used for every SetSamplerState value; values other than WRAP and CLAMP are written as numbers.
std::string addressName(DWORD value) {
    switch (value) {
    case D3DTADDRESS_WRAP:
        return "WRAP";
    case D3DTADDRESS_CLAMP:
        return "CLAMP";
    }
    return std::to_string(value);
}

// Records only whether the pointer is set, so the lines come out the same on every run. Any
// non-null pointer reads "window", whatever it points to.
std::string pointer(const void* p) {
    return p ? "window" : "null";
}

} // namespace

RecordingDevice::RecordingDevice() : info(currentDirect3D()) {
    // Throws before anything is swapped, so a failed construction leaves the renderer's device
    // untouched.
    if (!info)
        throw std::logic_error("no Direct3D renderer to record");
    // The real device is kept before it is replaced, so calls can be forwarded and the destructor
    // can put it back.
    real = info->device;
    info->device = this;
}

RecordingDevice::~RecordingDevice() {
    info->device = real;
}

// A null texture reads "null", a texture never passed to `name` reads "texture", and a named one
// reads its label.
std::string RecordingDevice::textureName(IDirect3DTexture9* texture) const {
    if (!texture)
        return "null";
    const auto found = names.find(texture);
    return found == names.end() ? "texture" : found->second;
}

HRESULT RecordingDevice::BeginScene() {
    calls.push_back("BeginScene()");
    return real->BeginScene();
}

HRESULT RecordingDevice::EndScene() {
    calls.push_back("EndScene()");
    return real->EndScene();
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                               float z, DWORD stencil) {
    // Lines longer than 95 characters are cut short by snprintf. For example, one rectangle-free
    // clear to opaque black records as "Clear(0, null, 1, FF000000, 1, 0)" for count 0 and flags
    // 1.
    char line[96];
    std::snprintf(line, sizeof(line), "Clear(%u, %s, %u, %08X, %g, %u)", unsigned(count),
                  rects ? "rects" : "null", unsigned(flags), unsigned(color), double(z),
                  unsigned(stencil));
    calls.push_back(line);
    return real->Clear(count, rects, flags, color, z, stencil);
}

HRESULT RecordingDevice::Present(const RECT* sourceRect, const RECT* destRect,
                                 HWND destWindowOverride, const RGNDATA* dirtyRegion) {
    calls.push_back("Present(" + pointer(sourceRect) + ", " + pointer(destRect) + ", " +
                    pointer(destWindowOverride) + ", " + pointer(dirtyRegion) + ")");
    return real->Present(sourceRect, destRect, destWindowOverride, dirtyRegion);
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // For example, ALPHABLENDENABLE set to 1 records as "SetRenderState(ALPHABLENDENABLE, 1)",
    // while DESTBLEND set to ONE records as "SetRenderState(DESTBLEND, ONE)".
    const bool blend = state == D3DRS_SRCBLEND || state == D3DRS_DESTBLEND;
    calls.push_back("SetRenderState(" + renderStateName(state) + ", " +
                    (blend ? blendName(value) : std::to_string(value)) + ")");
    return real->SetRenderState(state, value);
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                              DWORD value) {
    calls.push_back("SetTextureStageState(" + std::to_string(stage) + ", " +
                    std::to_string(int(type)) + ", " + std::to_string(value) + ")");
    return real->SetTextureStageState(stage, type, value);
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Only the two address axes are named; any other sampler state is written as its number.
    const std::string axis = type == D3DSAMP_ADDRESSU   ? "ADDRESSU"
                             : type == D3DSAMP_ADDRESSV ? "ADDRESSV"
                                                        : std::to_string(int(type));
    calls.push_back("SetSamplerState(" + std::to_string(sampler) + ", " + axis + ", " +
                    addressName(value) + ")");
    return real->SetSamplerState(sampler, type, value);
}

HRESULT RecordingDevice::SetScissorRect(const RECT* rect) {
    // The coordinates are written in the order left, top, right, bottom.
    calls.push_back(rect ? "SetScissorRect(" + std::to_string(rect->left) + ", " +
                               std::to_string(rect->top) + ", " + std::to_string(rect->right) +
                               ", " + std::to_string(rect->bottom) + ")"
                         : "SetScissorRect(null)");
    return real->SetScissorRect(rect);
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    calls.push_back("SetTexture(" + std::to_string(stage) + ", " + textureName(texture) + ")");
    return real->SetTexture(stage, texture);
}

HRESULT RecordingDevice::SetFVF(DWORD fvf) {
    calls.push_back("SetFVF(" + std::to_string(fvf) + ")");
    return real->SetFVF(fvf);
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    calls.push_back("SetVertexShader(" + pointer(shader) + ")");
    return real->SetVertexShader(shader);
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                         UINT stride) {
    calls.push_back("SetStreamSource(" + std::to_string(stream) + ", " + pointer(buffer) + ", " +
                    std::to_string(offset) + ", " + std::to_string(stride) + ")");
    return real->SetStreamSource(stream, buffer, offset, stride);
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    // Only the length is written down; the other arguments are still forwarded.
    calls.push_back("CreateVertexBuffer(" + std::to_string(length) + ")");
    return real->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                       UINT primitiveCount) {
    calls.push_back(std::string("DrawPrimitive(") +
                    (type == D3DPT_TRIANGLEFAN ? "TRIANGLEFAN" : std::to_string(int(type))) + ", " +
                    std::to_string(startVertex) + ", " + std::to_string(primitiveCount) + ")");
    // The array starts zeroed, so a draw made while the info has no vertex buffer records four
    // zero vertices. The copy always takes the buffer's first four vertices, whatever startVertex
    // and primitiveCount are.
    std::array<d3d9::PretransformedVertex, 4> vertices{};
    if (info->vertexBuffer)
        std::memcpy(vertices.data(), info->vertexBuffer->bytes(), sizeof(vertices));
    drawn.push_back(vertices);
    return real->DrawPrimitive(type, startVertex, primitiveCount);
}

BOOL RecordingDevice::ShowCursor(BOOL show) {
    calls.push_back("ShowCursor(" + std::to_string(show) + ")");
    return real->ShowCursor(show);
}

ULONG RecordingDevice::Release() {
    // The device belongs to Conf; the recorder is never released through it.
    calls.push_back("Release()");
    return 1;
}
