#include "media/bitmap.hpp"

#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/color.hpp"
#include "media/render/renderer.hpp"

#include <allegro.h>

#include <map>

namespace {

struct TextureCache {
    TextureList entries;
    // The entries found by their source picture.
    std::map<BITMAP*, TextureEntry*> byPicture;
    // Entries with a name: while there are none, no name needs looking for.
    std::size_t named = 0;
};

// Never destroyed: Bitmaps in globals may let go of their entries during exit.
TextureCache& cache() {
    static TextureCache* theCache = new TextureCache;
    return *theCache;
}

std::size_t liveBitmaps = 0;

bool cachingKeeps(bool named) {
    return named ? settings.shouldCacheBigStuff : settings.shouldCache;
}

// The named entries and those whose picture is gone, oldest first; the first one with the
// name, in either case, is the oldest.
TextureEntry* findNamed(const std::string& name) {
    if (cache().named == 0)
        return nullptr;
    for (const auto& entry : cache().entries)
        if (!entry->key && equalsIgnoringCase(entry->name, name))
            return entry.get();
    return nullptr;
}

// A texture cached by its picture can still be asked for by a name it was given.
TextureEntry* findAnyNamed(const std::string& name) {
    if (TextureEntry* found = findNamed(name))
        return found;
    if (cache().named == 0)
        return nullptr;
    for (const auto& entry : cache().entries)
        if (entry->key && equalsIgnoringCase(entry->name, name))
            return entry.get();
    return nullptr;
}

// Names a cached entry, keeping the count of named ones.
void nameEntry(TextureEntry& entry, const std::string& name) {
    if (entry.name.empty() != name.empty()) {
        if (name.empty())
            --cache().named;
        else
            ++cache().named;
    }
    entry.name = name;
}

// Takes a cached entry out of the count of named ones, as it leaves the cache.
void uncount(const TextureEntry& entry) {
    if (!entry.name.empty())
        --cache().named;
}

void releaseTexture(TextureEntry& entry) {
    if (Renderer* renderer = currentRenderer())
        renderer->releaseTexture(entry);
}

void unkey(TextureEntry& entry) {
    if (entry.key)
        cache().byPicture.erase(entry.key);
    entry.key = nullptr;
}

// Frees the entry's texture and the entry itself.
void drop(TextureEntry* entry) {
    releaseTexture(*entry);
    if (!entry->cached) {
        // No longer in the cache: its last holder owns it.
        delete entry;
        return;
    }
    unkey(*entry);
    uncount(*entry);
    cache().entries.erase(entry->place);
}

// Holders may keep the entry while the cache lets go of it.
void leaveCache(TextureEntry& entry) {
    unkey(entry);
    uncount(entry);
    entry.place->release();
    cache().entries.erase(entry.place);
    entry.cached = false;
}

TextureEntry& addEntry(BITMAP* key) {
    TextureList& entries = cache().entries;
    entries.push_back(std::make_unique<TextureEntry>());
    TextureEntry& entry = *entries.back();
    entry.place = std::prev(entries.end());
    entry.key = key;
    if (key)
        cache().byPicture[key] = &entry;
    return entry;
}

// Made by the renderer; a renderer that throws leaves the cache as it was.
TextureEntry& makeEntry(Renderer& renderer, BITMAP* picture, BITMAP* key, const std::string& name) {
    auto made = std::make_unique<TextureEntry>();
    renderer.createTexture(*made, picture);
    TextureEntry& entry = addEntry(key);
    std::swap(entry.soft, made->soft);
    std::swap(entry.glName, made->glName);
    std::swap(entry.d3dTexture, made->d3dTexture);
    std::swap(entry.pixels, made->pixels);
    nameEntry(entry, name);
    entry.w = made->w;
    entry.h = made->h;
    entry.umax = made->umax;
    entry.vmax = made->vmax;
    return entry;
}

} // namespace

TextureEntry::~TextureEntry() {
    if (pixels)
        destroy_bitmap(pixels);
}

Bitmap::Bitmap() {
    ++liveBitmaps;
}

Bitmap::Bitmap(BITMAP* picture, const std::string& name) {
    if (!picture && name.empty())
        throw "Given invalid Allegro bitmap to Bitmap::Bitmap().";
    make(picture, name);
    ++liveBitmaps;
}

Bitmap::Bitmap(const Bitmap& other) {
    takeFields(other);
    hold(other.entry);
    ++liveBitmaps;
}

Bitmap::Bitmap(Bitmap&& other) noexcept {
    takeFields(other);
    entry = other.entry;
    other.entry = nullptr;
    other.movedFrom = true;
    ++liveBitmaps;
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
    giveUpReference();
    takeFields(other);
    entry = other.entry;
    other.entry = nullptr;
    other.movedFrom = true;
    return *this;
}

Bitmap::~Bitmap() {
    giveUpReference();
    --liveBitmaps;
}

std::size_t Bitmap::liveCount() {
    return liveBitmaps;
}

void Bitmap::make(BITMAP* picture, const std::string& name) {
    Renderer* renderer = currentRenderer();
    // Without a renderer nothing is drawn.
    if (!renderer)
        return;
    if (renderer->usesTextures())
        makeTexture(picture, name);
    else
        makeSoftware(picture);
}

void Bitmap::makeTexture(BITMAP* picture, const std::string& name) {
    TextureEntry* found = nullptr;
    if (picture) {
        const auto byPicture = cache().byPicture.find(picture);
        if (byPicture != cache().byPicture.end())
            found = byPicture->second;
    }
    if (!found && !name.empty())
        found = picture ? findNamed(name) : findAnyNamed(name);
    named = !name.empty();

    if (found) {
        if (!name.empty())
            nameEntry(*found, name);
        hold(found);
        w = found->w;
        h = found->h;
        umax = found->umax;
        vmax = found->vmax;
        return;
    }
    if (!picture)
        throw "Given invalid Allegro bitmap to Bitmap::Bitmap().";

    TextureEntry& made =
        makeEntry(*currentRenderer(), picture, name.empty() ? picture : nullptr, name);
    hold(&made);
    w = made.w;
    h = made.h;
    umax = made.umax;
    vmax = made.vmax;
}

void Bitmap::makeSoftware(BITMAP* picture) {
    if (!picture)
        throw "Given invalid Allegro bitmap to Bitmap::Bitmap().";
    const auto found = cache().byPicture.find(picture);
    TextureEntry* held = found != cache().byPicture.end()
                             ? found->second
                             : &makeEntry(*currentRenderer(), picture, picture, std::string());
    hold(held);
    w = held->w;
    h = held->h;
}

void Bitmap::hold(TextureEntry* held) {
    entry = held;
    if (entry)
        ++entry->refCount;
}

void Bitmap::takeFields(const Bitmap& other) {
    w = other.w;
    h = other.h;
    umax = other.umax;
    vmax = other.vmax;
    named = other.named;
    movedFrom = other.movedFrom;
}

void Bitmap::giveUpReference() {
    TextureEntry* held = entry;
    entry = nullptr;
    if (!held)
        return;
    if (held->refCount > 0)
        --held->refCount;
    if (held->refCount == 0 && (!held->cached || !cachingKeeps(named)))
        drop(held);
}

bool isTextureNameCached(const std::string& name) {
    if (name.empty())
        return false;
    return findAnyNamed(name) != nullptr;
}

std::size_t cachedTextureCount() {
    return cache().entries.size();
}

void releaseAllTextures() {
    TextureList& entries = cache().entries;
    for (auto it = entries.begin(); it != entries.end();) {
        TextureEntry* entry = (it++)->get();
        releaseTexture(*entry);
        // What no Bitmap holds any more is only cache: it cannot outlive the display.
        if (entry->refCount == 0)
            drop(entry);
    }
}

void rebuildAllTextures() {
    Renderer* renderer = currentRenderer();
    if (!renderer)
        return;
    for (const auto& entry : cache().entries)
        renderer->rebuildTexture(*entry);
}

void forgetTextureSource(BITMAP* source) {
    if (!source)
        return;
    const auto found = cache().byPicture.find(source);
    if (found == cache().byPicture.end())
        return;
    TextureEntry* entry = found->second;
    if (entry->refCount == 0) {
        drop(entry);
        return;
    }
    // A texture still drawn outlives its picture; it just cannot be found by it any more.
    unkey(*entry);
    cache().entries.splice(cache().entries.end(), cache().entries, entry->place);
}

void releaseTextureCaches() {
    TextureList& entries = cache().entries;
    for (auto it = entries.begin(); it != entries.end();) {
        TextureEntry* entry = (it++)->get();
        releaseTexture(*entry);
        entry->soft = nullptr;
        if (entry->pixels)
            destroy_bitmap(entry->pixels);
        entry->pixels = nullptr;
        if (entry->refCount == 0)
            drop(entry);
        else
            leaveCache(*entry);
    }
}
