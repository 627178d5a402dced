// The loading screen that runs while the loader thread reads the game's data, and the loader.
#pragma once

#include "platform/threads.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct BITMAP;

// A picture the loader read for the main thread to make its texture from.
struct PreloadItem {
    void* data = nullptr;
    // Lower case: the name its texture is cached under.
    std::string name;
};
using PreloadQueue = std::deque<PreloadItem>;

// What the loader thread gets. The lock guards the queue and, while the loader runs, every
// lookup, load and unload in gameData.
struct LoaderContext {
    PreloadQueue* queue = nullptr;
    Mutex* lock = nullptr;
};

// The loader thread's body: reads gameData's whole file, points gameData at "bg.dat", queues
// the pictures "PRELOAD/LIST" names and loads the sound effects. Returns 0.
int loadDataThread(void* context);

// About what a frame can spend on loading and still keep the loading screen smooth.
constexpr std::chrono::microseconds loadingSlice{12000};

// The main thread's share of loading: runs the loader thread, takes its pictures, then loads
// the default font, a slice of time per pass.
class DataLoading {
public:
    // Starts the loader thread.
    DataLoading();
    // Waits for the loader thread, which uses the queue and the lock to its end.
    ~DataLoading();
    DataLoading(const DataLoading&) = delete;
    DataLoading& operator=(const DataLoading&) = delete;

    // One pass: rounds of the texture of one queued picture and, once the loader is done, one
    // glyph, for as long as the slice lasts (at least one round). True once the last glyph is
    // loaded; this pass still draws its frame.
    bool step(std::chrono::microseconds slice = loadingSlice);
    bool loaderDone() const { return loader->isDone(); }
    std::size_t queued();

private:
    PreloadQueue queue;
    Mutex lock;
    LoaderContext context;
    std::unique_ptr<Thread> loader;
    bool fontStarted = false;
};

// The fade of the word LOADING: 0 to 1 over 800 ms, back to 0 over the next 800 ms, again.
class LoadingFade {
public:
    explicit LoadingFade(std::uint32_t now) : phaseStart(now) {}
    float value(std::uint32_t now);

private:
    std::uint32_t phaseStart;
    bool rising = true;
};

// A 32-bit picture from pixel words in Allegro's layout (alpha, red, green, blue from the top
// byte down), stored as the renderer in use lays its pixels out: red and blue exchanged for a
// renderer that asks for it. Null when the picture cannot be made.
BITMAP* makeLoadingPicture(const std::uint32_t* pixels, int w, int h, bool exchangeRedAndBlue);

// Shows the loading screen on the renderer in use until the data and the default font are
// loaded, or until a quit is requested (the data then may lack the font).
void runLoadingScreen();

// Throws a C string unless the data holds the first page and the font: without them the game
// could show nothing.
void checkGameData();
