#include "media/bitmap.hpp"

#include "app/conf.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/color.hpp"
#include "platform/d3d9/d3d9.hpp"

#include <allegro.h>
#include <alleggl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

std::multimap<BITMAP*, TextureEntry> textureCache;
std::map<BITMAP*, TextureEntry> softwareTextureCache;
std::list<Bitmap*> allBitmaps;

namespace {

// AllegroGL makes linear, repeating textures; pictures are drawn pixel for pixel and clamped.
GLuint makeGlTextureFrom(BITMAP* picture) {
    const GLuint name = allegro_gl_make_texture(picture);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// The picture's pixels as A8R8G8B8 texels of a texture of its own size.
IDirect3DTexture9* createD3dTexture(BITMAP* picture) {
    const Conf::D3D_INFO* d3d = currentDirect3D();
    IDirect3DTexture9* texture = nullptr;
    const HRESULT made =
        D3DXCreateTexture(d3d ? d3d->device : nullptr, UINT(picture->w), UINT(picture->h), 1, 0,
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

void deleteTexture(const TextureEntry& entry) {
    if (entry.glName) {
        const GLuint name = entry.glName;
        glDeleteTextures(1, &name);
    }
    if (entry.d3dTexture)
        entry.d3dTexture->Release();
}

bool cachingKeeps(bool named) {
    return named ? settings.shouldCacheBigStuff : settings.shouldCache;
}

// The named entries lead the cache; the first one with the name is the oldest.
std::multimap<BITMAP*, TextureEntry>::iterator findNamed(const std::string& lowerName) {
    for (auto it = textureCache.begin(); it != textureCache.end() && it->first == nullptr; ++it)
        if (toLowerCopy(it->second.name) == lowerName)
            return it;
    return textureCache.end();
}

std::multimap<BITMAP*, TextureEntry>::iterator findAnyNamed(const std::string& lowerName) {
    for (auto it = textureCache.begin(); it != textureCache.end(); ++it)
        if (toLowerCopy(it->second.name) == lowerName)
            return it;
    return textureCache.end();
}

} // namespace

Bitmap::Bitmap() {
    allBitmaps.push_back(this);
}

Bitmap::Bitmap(BITMAP* picture, const std::string& name) {
    source = picture;
    if (!picture && name.empty())
        throw "Given invalid Allegro bitmap to Bitmap::Bitmap().";
    make(picture, name);
    allBitmaps.push_back(this);
}

Bitmap::Bitmap(const Bitmap& other) {
    takeFields(other);
    addReference();
    allBitmaps.push_back(this);
}

Bitmap::Bitmap(Bitmap&& other) noexcept {
    takeFields(other);
    other.movedFrom = true;
    allBitmaps.push_back(this);
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other)
        return *this;
    // Taking the new reference first keeps a shared texture alive through the swap.
    Bitmap keep(other);
    *this = std::move(keep);
    return *this;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this == &other)
        return *this;
    if (!movedFrom)
        giveUpReference(false);
    takeFields(other);
    other.movedFrom = true;
    return *this;
}

Bitmap::~Bitmap() {
    if (!movedFrom)
        giveUpReference(false);
    allBitmaps.remove(this);
}

unsigned Bitmap::glTexture() const {
    return currentDriverKind() == DRIVER_OPENGL ? glName : 0;
}

BITMAP* Bitmap::allegroBitmap() const {
    return currentDriverKind() == DRIVER_SOFTWARE ? soft : nullptr;
}

void Bitmap::make(BITMAP* picture, const std::string& name) {
    switch (currentDriverKind()) {
    case DRIVER_OPENGL:
        makeGlTexture(picture, name);
        break;
    case DRIVER_DIRECT3D:
        makeD3dTexture(picture, name);
        break;
    case DRIVER_SOFTWARE:
        makeSoftware(picture);
        break;
    default:
        // Other kinds draw nothing.
        break;
    }
}

void Bitmap::makeGlTexture(BITMAP* picture, const std::string& name) {
    makeTexture(picture, name, false);
}

void Bitmap::makeD3dTexture(BITMAP* picture, const std::string& name) {
    makeTexture(picture, name, true);
}

void Bitmap::makeTexture(BITMAP* picture, const std::string& name, bool direct3d) {
    auto found = picture ? textureCache.find(picture) : textureCache.end();
    const std::string lowerName = toLowerCopy(name);
    if (found == textureCache.end() && !name.empty()) {
        found = findNamed(lowerName);
        // A texture cached by its picture can still be asked for by a name it was given.
        if (found == textureCache.end() && !picture)
            found = findAnyNamed(lowerName);
    }
    named = !name.empty();

    if (found != textureCache.end()) {
        TextureEntry& entry = found->second;
        glName = entry.glName;
        d3dTexture = entry.d3dTexture;
        w = entry.w;
        h = entry.h;
        umax = entry.umax;
        vmax = entry.vmax;
        if (!name.empty())
            entry.name = name;
        ++entry.refCount;
        return;
    }
    if (!picture)
        throw "Given invalid Allegro bitmap to Bitmap::Bitmap().";

    w = picture->w;
    h = picture->h;
    const int pw = nextPowerOfTwo(w);
    const int ph = nextPowerOfTwo(h);
    BITMAP* padded = nullptr;
    if (pw == w && ph == h) {
        umax = vmax = 1.0f;
    } else {
        padded = create_bitmap_ex(32, pw, ph);
        if (!padded)
            throw direct3d ? "Unable to make resized d3dTexture from Allegro bitmap."
                           : "Unable to make resized texture from Allegro bitmap.";
        clear_to_color(padded, 0);
        blit(picture, padded, 0, 0, 0, 0, w, h);
        umax = float(w) / float(pw);
        vmax = float(h) / float(ph);
    }
    GLuint texture = 0;
    IDirect3DTexture9* d3d = nullptr;
    try {
        if (direct3d)
            d3d = createD3dTexture(padded ? padded : picture);
        else
            texture = makeGlTextureFrom(padded ? padded : picture);
    } catch (...) {
        if (padded)
            destroy_bitmap(padded);
        throw;
    }
    if (padded)
        destroy_bitmap(padded);
    if (direct3d ? !d3d : texture == 0)
        throw direct3d ? "Unable to make d3dTexture from Allegro bitmap."
                       : "Unable to make texture from Allegro bitmap.";
    glName = texture;
    d3dTexture = d3d;

    TextureEntry entry;
    entry.glName = texture;
    entry.d3dTexture = d3d;
    entry.name = name;
    entry.w = w;
    entry.h = h;
    entry.umax = umax;
    entry.vmax = vmax;
    entry.refCount = 1;
    textureCache.emplace(name.empty() ? picture : nullptr, entry);
}

void Bitmap::makeSoftware(BITMAP* picture) {
    soft = nullptr;
    if (!picture)
        throw "Given invalid Allegro bitmap to Bitmap::Bitmap().";
    w = picture->w;
    h = picture->h;
    const auto found = softwareTextureCache.find(picture);
    if (found != softwareTextureCache.end()) {
        soft = found->second.soft;
        w = found->second.w;
        h = found->second.h;
        ++found->second.refCount;
        return;
    }
    TextureEntry entry;
    entry.soft = picture;
    entry.w = w;
    entry.h = h;
    entry.refCount = 1;
    softwareTextureCache.emplace(picture, entry);
    soft = picture;
}

void Bitmap::takeFields(const Bitmap& other) {
    w = other.w;
    h = other.h;
    umax = other.umax;
    vmax = other.vmax;
    soft = other.soft;
    glName = other.glName;
    d3dTexture = other.d3dTexture;
    source = other.source;
    named = other.named;
    movedFrom = other.movedFrom;
}

bool Bitmap::holdsTexture(const TextureEntry& entry) const {
    return glName ? entry.glName == glName : d3dTexture && entry.d3dTexture == d3dTexture;
}

void Bitmap::addReference() {
    if (movedFrom)
        return;
    if (glName || d3dTexture) {
        for (auto& [key, entry] : textureCache)
            if (holdsTexture(entry)) {
                ++entry.refCount;
                return;
            }
    } else if (soft) {
        const auto found = softwareTextureCache.find(soft);
        if (found != softwareTextureCache.end())
            ++found->second.refCount;
    }
}

void Bitmap::giveUpReference(bool always) {
    if (glName || d3dTexture) {
        for (auto it = textureCache.begin(); it != textureCache.end(); ++it) {
            if (!holdsTexture(it->second))
                continue;
            if (it->second.refCount > 0)
                --it->second.refCount;
            if (it->second.refCount == 0 && (always || !cachingKeeps(named))) {
                deleteTexture(it->second);
                textureCache.erase(it);
            }
            return;
        }
    } else if (soft) {
        const auto found = softwareTextureCache.find(soft);
        if (found == softwareTextureCache.end())
            return;
        if (found->second.refCount > 0)
            --found->second.refCount;
        if (found->second.refCount == 0 && (always || !settings.shouldCache)) {
            if (found->second.ownsBitmap)
                destroy_bitmap(found->second.soft);
            softwareTextureCache.erase(found);
        }
    }
}

void Bitmap::clearHandles() {
    glName = 0;
    soft = nullptr;
    d3dTexture = nullptr;
}

bool isTextureNameCached(const std::string& name) {
    if (name.empty())
        return false;
    return findAnyNamed(toLowerCopy(name)) != textureCache.end();
}

void releaseAllTextures() {
    for (Bitmap* bitmap : allBitmaps) {
        if (bitmap->movedFrom)
            continue;
        bitmap->giveUpReference(true);
        bitmap->clearHandles();
    }
    // What no Bitmap holds any more is only cache: it cannot outlive the display.
    for (auto it = textureCache.begin(); it != textureCache.end();) {
        if (it->second.refCount == 0) {
            deleteTexture(it->second);
            it = textureCache.erase(it);
        } else {
            ++it;
        }
    }
}

bool rebuildAllTextures() {
    for (Bitmap* bitmap : allBitmaps) {
        if (bitmap->movedFrom || !bitmap->source)
            continue;
        bitmap->make(bitmap->source, std::string());
    }
    return true;
}

void forgetTextureSource(BITMAP* source) {
    if (!source)
        return;
    const auto range = textureCache.equal_range(source);
    for (auto it = range.first; it != range.second;) {
        // A texture still drawn outlives its picture; it just cannot be found by it any more.
        if (it->second.refCount > 0)
            textureCache.emplace(nullptr, it->second);
        else
            deleteTexture(it->second);
        it = textureCache.erase(it);
    }
    softwareTextureCache.erase(source);
}

void releaseTextureCaches() {
    for (const auto& [key, entry] : textureCache)
        deleteTexture(entry);
    textureCache.clear();
    softwareTextureCache.clear();
    for (Bitmap* bitmap : allBitmaps)
        bitmap->clearHandles();
}
