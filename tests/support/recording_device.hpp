// A Direct3D device that stands in front of the current Conf's device: it writes down every
// call the game makes, with the four vertices each draw finds in the shared buffer, and hands
// the call on so that the frame is still drawn.
#pragma once

#include "app/conf.hpp"
#include "media/render/direct3d/direct3d_renderer.hpp"
#include "platform/d3d9/d3d9.hpp"

#include <array>
#include <map>
#include <string>
#include <vector>

class RecordingDevice final : public IDirect3DDevice9 {
public:
    // Takes the place of the current Conf's Direct3D device until destroyed.
    RecordingDevice();
    ~RecordingDevice() override;
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    // Shows `texture` as `name` in the recorded calls; unnamed textures show as "texture".
    void name(IDirect3DTexture9* texture, const std::string& name) { names[texture] = name; }
    void clear() {
        calls.clear();
        drawn.clear();
    }

    // One line per call, for instance "SetRenderState(DESTBLEND, ONE)".
    std::vector<std::string> calls;
    // The vertices in the shared buffer at each DrawPrimitive.
    std::vector<std::array<d3d9::PretransformedVertex, 4>> drawn;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                            UINT stride) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    BOOL ShowCursor(BOOL show) override;
    ULONG Release() override;

private:
    std::string textureName(IDirect3DTexture9* texture) const;

    D3D_INFO* info;
    IDirect3DDevice9* real;
    std::map<IDirect3DTexture9*, std::string> names;
};
