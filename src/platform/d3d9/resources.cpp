// Vertex buffers and textures: plain memory with a lock flag and a reference count.
#include "platform/d3d9/d3d9.hpp"

#include <new>

namespace {

// The largest side D3DXCreateTexture accepts; a wider or taller request gets D3DERR_INVALIDCALL.
constexpr UINT largestTextureSide = 8192;

} // namespace

// The trailing () zero-fills the storage, so a first lock sees zeros.
IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(UINT length)
    : storage(new BYTE[length]()), size(length) {}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD) {
    // The check uses size - offset so it cannot overflow: offset 10 with size 8 on a 16-byte
    // buffer fails, since 8 > 6. A second Lock before Unlock is refused.
    if (!data || locked || offsetToLock > size || sizeToLock > size - offsetToLock)
        return D3DERR_INVALIDCALL;
    locked = true;
    *data = storage.get() + offsetToLock;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer9::Unlock() {
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}

ULONG IDirect3DVertexBuffer9::AddRef() {
    return ++references;
}

ULONG IDirect3DVertexBuffer9::Release() {
    // The count is saved before delete, so the return value never reads the freed object.
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

// A null output or zero length is refused; any failure leaves *buffer null.
HRESULT d3d9::newVertexBuffer(UINT length, IDirect3DVertexBuffer9** buffer) {
    if (!buffer || length == 0)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    try {
        *buffer = new IDirect3DVertexBuffer9(length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

IDirect3DTexture9::IDirect3DTexture9(UINT width, UINT height)
    : storage(new std::uint32_t[std::size_t(width) * height]()), w(width), h(height) {}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                                    DWORD) {
    // Only level 0 can be locked, and only as a whole surface; a rectangle or a second lock is
    // refused.
    if (level != 0 || !lockedRect || rect || locked)
        return D3DERR_INVALIDCALL;
    locked = true;
    // Four bytes per texel with no row padding, so a texture 100 wide has pitch 400.
    lockedRect->Pitch = INT(w * 4);
    lockedRect->pBits = storage.get();
    return D3D_OK;
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level) {
    if (level != 0 || !locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}

ULONG IDirect3DTexture9::AddRef() {
    return ++references;
}

ULONG IDirect3DTexture9::Release() {
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD,
                          D3DFORMAT format, D3DPOOL, IDirect3DTexture9** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // *texture was already cleared, so every failure below leaves it null. More than one mip level
    // is refused.
    if (!device || width == 0 || height == 0 || width > largestTextureSide ||
        height > largestTextureSide || mipLevels > 1)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8)
        return D3DERR_NOTAVAILABLE;
    try {
        *texture = new IDirect3DTexture9(width, height);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
