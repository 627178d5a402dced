#include "app/loading_screen.hpp"

#include "app/loading_pictures.hpp"
#include "build_settings.hpp"
#include "core/clock.hpp"
#include "core/log_channel.hpp"
#include "core/quit_request.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/render/renderer.hpp"
#include "media/sound.hpp"
#include "platform/clock.hpp"

#include <allegro.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint32_t fadeLength = 800;
// The loading screen's frames: as often as a display refreshes, and no oftener.
constexpr std::uint32_t loadingFrameMillis = 16;

// The preload list's text: up to its first zero byte or its end.
std::string objectText(const DATAFILE* object) {
    const char* bytes = static_cast<const char*>(object->dat);
    const std::size_t size = object->size > 0 ? std::size_t(object->size) : 0;
    const void* zero = std::memchr(bytes, 0, size);
    return std::string(bytes, zero ? std::size_t(static_cast<const char*>(zero) - bytes) : size);
}

void preload(const std::string& line, LoaderContext& context) {
    std::string name = line;
    if (!name.empty() && name.back() == '\r')
        name.pop_back();
    name = toLowerCopy(name);
    if (name.empty()) {
        errorLog << "Warning, empty name in \"PRELOAD/LIST\" skipped.\n";
        return;
    }
    ScopedLock hold(*context.lock);
    DATAFILE* object = nullptr;
    void* data = gameData.get(name, &object);
    if (!data)
        return;
    // Only pictures have a texture to make; anything else would be read as one.
    if (!object || object->type != DAT_BITMAP) {
        errorLog << "Warning, preload \"" << name << "\" is not a picture and was skipped.\n";
        gameData.unload(data);
        return;
    }
    context.queue->push_back({data, name});
}

void preloadListed(LoaderContext& context) {
    // The software renderer draws the picture itself, so it cannot be unloaded after its
    // texture is made.
    const Renderer* renderer = currentRenderer();
    if (!settings.shouldCacheBigStuff || (renderer && !renderer->usesTextures()))
        return;
    std::string text;
    {
        ScopedLock hold(*context.lock);
        DATAFILE* list = nullptr;
        if (!gameData.find("PRELOAD/LIST", &list) || !list)
            return;
        text = objectText(list);
    }
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        preload(text.substr(start, end - start), context);
        start = end + 1;
    }
}

struct PictureDeleter {
    void operator()(BITMAP* picture) const {
        // Its textures must not be found by a later picture at the same address.
        forgetTextureSource(picture);
        destroy_bitmap(picture);
    }
};
using OwnedPicture = std::unique_ptr<BITMAP, PictureDeleter>;

} // namespace

int loadDataThread(void* argument) {
    LoaderContext& context = *static_cast<LoaderContext*>(argument);
    gameLog << "Loading datafile.\n";
    if (gameData.load(buildSettings::datafilePassword))
        gameLog << "Datafile loaded.\n";
    else
        errorLog << "Warning, unable to load the datafile \"" << gameData.fileName()
                 << "\"; every object must come from bg.dat.\n";
    gameData.setFileName(bgDataFilePath());

    preloadListed(context);

    gameLog << "Loading sound effects.\n";
    {
        ScopedLock hold(*context.lock);
        loadSounds("sfx/", gameData);
    }
    gameLog << "Sound effects loaded.\n";
    return 0;
}

DataLoading::DataLoading() {
    context.queue = &queue;
    context.lock = &lock;
    loader = std::make_unique<Thread>(&loadDataThread, &context);
}

DataLoading::~DataLoading() {
    while (!loader->isDone())
        platform::rest(0);
}

bool DataLoading::step(std::chrono::microseconds slice) {
    // As many rounds as fit in the slice, at least one: a display that waits for the retrace
    // would otherwise stretch the loading to one round per refresh.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        bool worked = false;
        {
            ScopedLock hold(lock);
            if (!queue.empty()) {
                const PreloadItem& item = queue.front();
                // Made and dropped at once: the texture stays cached under the name.
                { Bitmap cached(static_cast<BITMAP*>(item.data), item.name); }
                gameData.unload(item.data);
                queue.pop_front();
                worked = true;
            }
        }
        if (loader->isDone()) {
            if (!fontStarted) {
                gameLog << "Loading font1.\n";
                beginDefaultFont();
                fontStarted = true;
            }
            if (!loadDefaultFontStep())
                return true;
            worked = true;
        }
        if (!worked || std::chrono::steady_clock::now() - start >= slice)
            return false;
    }
}

std::size_t DataLoading::queued() {
    ScopedLock hold(lock);
    return queue.size();
}

float LoadingFade::value(std::uint32_t now) {
    if (now - phaseStart > fadeLength) {
        rising = !rising;
        phaseStart = now;
    }
    const float t = float(now - phaseStart) / float(fadeLength);
    return rising ? t : 1.0f - t;
}

BITMAP* makeLoadingPicture(const std::uint32_t* pixels, int w, int h, bool exchangeRedAndBlue) {
    BITMAP* picture = create_bitmap_ex(32, w, h);
    if (!picture)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t word = pixels[y * w + x];
            int r = int((word >> 16) & 0xFF);
            const int g = int((word >> 8) & 0xFF);
            int b = int(word & 0xFF);
            if (exchangeRedAndBlue)
                std::swap(r, b);
            // AllegroGL lays 32-bit pixels out differently from the software renderer.
            _putpixel32(picture, x, y, makeacol32(r, g, b, int(word >> 24)));
        }
    }
    return picture;
}

void runLoadingScreen() {
    const OwnedPicture disc(makeLoadingPicture(loadingDiscPixels, loadingDiscWidth,
                                               loadingDiscHeight,
                                               currentRenderer()->exchangesRedAndBlue()));
    const OwnedPicture word(makeLoadingPicture(loadingTextPixels, loadingTextWidth,
                                               loadingTextHeight,
                                               currentRenderer()->exchangesRedAndBlue()));
    gameLog << "Loading loading screen graphics.\n";
    const Bitmap discPicture(disc.get(), std::string());
    const Bitmap wordPicture(word.get(), std::string());
    gameLog << "Loaded successfully.\n";

    LoadingFade fade(frameClock.elapsedMilliseconds());
    DataLoading loading;
    for (bool done = false; !done;) {
        // A signal or the close button ends the start here, before any more loading: the
        // loader still finishes before its queue goes.
        if (quitRequested()) {
            gameLog << "Quitting from X close button click\n";
            return;
        }
        const std::uint32_t frameStart = frameClock.elapsedMilliseconds();
        done = loading.step();
        const float t = fade.value(frameClock.elapsedMilliseconds());
        beginFrame();
        clearFrame();
        // The disc centred on (320, 240), the word fading in just below it, clear of the paw;
        // the disc's blue dips with the fade.
        drawSprite(&discPicture, 256, 176, Color(1.0f, 1.0f, 1.0f - t / 7.0f, 1.0f));
        drawSprite(&wordPicture, 192, 298, Color(1.0f, 1.0f, 1.0f, t));
        presentFrame();
        // A frame drawn sooner shows nothing new and takes the processor from the loader.
        const std::uint32_t spent = frameClock.elapsedMilliseconds() - frameStart;
        if (!done && spent < loadingFrameMillis)
            platform::rest(unsigned(loadingFrameMillis - spent));
    }
}

void checkGameData() {
    std::string page = "gui/entry";
    if (!gameData.get(page))
        throw "Unable to load the first page \"gui/entry\" from the game's datafile or bg.dat.";
    if (defaultFont()->glyphCount() == 0)
        throw "Unable to load the font \"fonts/font1\" from the game's datafile or bg.dat.";
}
