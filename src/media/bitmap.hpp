// Drawable pictures and the shared, counted texture entries behind them.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>

struct BITMAP;
struct TextureEntry;
class IDirect3DTexture9;

// The texture cache, oldest entry first.
using TextureList = std::list<std::unique_ptr<TextureEntry>>;

// One shared texture (or, under the software renderer, one shared Allegro bitmap), counted
// by the Bitmaps that hold it. It keeps its own copy of the pixels it was made from, so a
// change of display can make it again after its source picture is gone.
struct TextureEntry {
    TextureEntry() = default;
    ~TextureEntry();
    TextureEntry(const TextureEntry&) = delete;
    TextureEntry& operator=(const TextureEntry&) = delete;

    // The picture the software renderer draws; its owner's, never freed here.
    BITMAP* soft = nullptr;
    unsigned glName = 0;
    IDirect3DTexture9* d3dTexture = nullptr;
    // The texture's pixels, padded to its size, for the renderers with textures; under the
    // software renderer, the 32-bit copy drawn in place of a picture of another depth.
    BITMAP* pixels = nullptr;
    // Empty for a texture shared by its source picture.
    std::string name;
    int w = 0;
    int h = 0;
    float umax = 1.0f;
    float vmax = 1.0f;
    // Live Bitmaps holding the texture. A cached texture stays at 0 until the caching
    // settings let it go or the renderer shuts down.
    int refCount = 0;
    // The picture it is found by; null for named ones and for those whose picture is gone.
    BITMAP* key = nullptr;
    // False once the cache let go of it while Bitmaps still held it: the last one frees it.
    bool cached = true;
    // Its place in the cache while cached.
    TextureList::iterator place;
};

// A picture made drawable for the renderer in use. Copies share the texture and count as
// one more holder each; a moved-from Bitmap holds nothing.
class Bitmap {
public:
    Bitmap();
    // With a null source, name must name a cached texture. Throws C strings.
    Bitmap(BITMAP* source, const std::string& name);
    Bitmap(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(const Bitmap& other);
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap();

    // The texture or picture each renderer draws; 0 or null under the others.
    unsigned glTexture() const { return entry ? entry->glName : 0; }
    IDirect3DTexture9* direct3DTexture() const { return entry ? entry->d3dTexture : nullptr; }
    BITMAP* allegroBitmap() const { return entry ? entry->soft : nullptr; }
    // The shared entry, to tell textures apart; null when holding nothing.
    const TextureEntry* texture() const { return entry; }
    // Bitmaps holding the same texture as this one, this one included; -1 for none.
    int textureHolders() const { return entry ? entry->refCount : -1; }

    // Read by everyone: the picture's own size, never the padded one.
    int w = 0;
    int h = 0;
    // Read by the renderers: the part of the texture the picture covers.
    float umax = 1.0f;
    float vmax = 1.0f;
    bool movedFrom = false;

    // Bitmaps alive now, moved-from ones included.
    static std::size_t liveCount();

private:
    void make(BITMAP* picture, const std::string& name);
    void makeTexture(BITMAP* picture, const std::string& name);
    void makeSoftware(BITMAP* picture);
    void hold(TextureEntry* held);
    void takeFields(const Bitmap& other);
    // Drops this Bitmap's hold; the texture goes when it was the last holder and the caching
    // settings let it go.
    void giveUpReference();

    TextureEntry* entry = nullptr;
    bool named = false;
};

bool isTextureNameCached(const std::string& name);
// Entries in the texture cache, held or only cached.
std::size_t cachedTextureCount();

// For a change of display: every texture is let go (what no Bitmap holds is dropped), then
// made anew from its own pixels, so every Bitmap draws again.
void releaseAllTextures();
void rebuildAllTextures();

// A picture is about to be freed: entries found by it must not match a later picture at
// the same address.
void forgetTextureSource(BITMAP* source);

// The renderer is going away: every texture is freed and every Bitmap left holding nothing.
void releaseTextureCaches();
