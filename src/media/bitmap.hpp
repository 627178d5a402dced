// Drawable pictures and the shared, counted texture caches behind them.
#pragma once

#include <list>
#include <map>
#include <string>

struct BITMAP;
class IDirect3DTexture9;

// One shared texture (or, under the software renderer, one shared Allegro bitmap).
struct TextureEntry {
    BITMAP* soft = nullptr;
    // Never set: the cache does not own Allegro bitmaps.
    bool ownsBitmap = false;
    unsigned glName = 0;
    IDirect3DTexture9* d3dTexture = nullptr;
    // Empty for a texture shared by its source picture.
    std::string name;
    int w = 0;
    int h = 0;
    float umax = 1.0f;
    float vmax = 1.0f;
    // Live Bitmaps holding the texture. A cached texture stays at 0 until the caching
    // settings let it go or the renderer shuts down.
    int refCount = 0;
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

    unsigned glTexture() const;
    BITMAP* allegroBitmap() const;

    // Read by everyone: the picture's own size, never the padded one.
    int w = 0;
    int h = 0;
    // Read by the drawing back ends.
    float umax = 1.0f;
    float vmax = 1.0f;
    BITMAP* soft = nullptr;
    unsigned glName = 0;
    IDirect3DTexture9* d3dTexture = nullptr;
    BITMAP* source = nullptr;
    bool named = false;
    bool movedFrom = false;

private:
    friend void releaseAllTextures();
    friend bool rebuildAllTextures();
    friend void releaseTextureCaches();

    void make(BITMAP* picture, const std::string& name);
    void makeGlTexture(BITMAP* picture, const std::string& name);
    void makeD3dTexture(BITMAP* picture, const std::string& name);
    // The shared cache lookup and padding of both texture renderers.
    void makeTexture(BITMAP* picture, const std::string& name, bool direct3d);
    // Whether the cache entry holds this Bitmap's texture.
    bool holdsTexture(const TextureEntry& entry) const;
    void makeSoftware(BITMAP* picture);
    void takeFields(const Bitmap& other);
    void addReference();
    // Drops this Bitmap's hold; the texture goes when it was the last holder and the caching
    // settings (or `always`) let it go.
    void giveUpReference(bool always);
    void clearHandles();
};

// Keyed by source picture; named textures sit under the null key, oldest first.
extern std::multimap<BITMAP*, TextureEntry> textureCache;
extern std::map<BITMAP*, TextureEntry> softwareTextureCache;
extern std::list<Bitmap*> allBitmaps;

bool isTextureNameCached(const std::string& name);

// For a change of display: every live Bitmap lets go of its texture, then makes it anew from
// its source. Bitmaps made by name alone have no source and stay empty.
void releaseAllTextures();
bool rebuildAllTextures();

// A picture is about to be freed: entries found by it must not match a later picture at
// the same address.
void forgetTextureSource(BITMAP* source);

// The renderer is going away: every texture is freed and every Bitmap left holding nothing.
void releaseTextureCaches();
