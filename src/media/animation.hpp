// Sprites: frames loaded from the datafile under a name prefix and played on frameClock.
#pragma once

#include "media/bitmap.hpp"
#include "media/color.hpp"

#include <cstdint>
#include <string>
#include <vector>

class DataFile;

enum PlayMode { PLAY_STOPPED = 0, PLAY_LOOP = 1, PLAY_ONCE = 2 };

struct AnimationFrame {
    Bitmap bitmap;
    // Milliseconds; 0 never holds the animation back.
    std::uint32_t duration = 0;
};

class Animation {
public:
    Animation();
    // Frames prefix + "0", "1", ... up to the first missing one. Unless quiet, an animation
    // without frames logs "Unknown anim".
    Animation(const std::string& prefix, DataFile& file, bool quiet);
    explicit Animation(const std::string& prefix);

    void play(PlayMode m);
    void restart(PlayMode m);
    // Holds frame 0 up to one whole cycle longer, so copies run out of step.
    void restartWithRandomDelay(PlayMode m);
    void pause();
    void resume();
    void reset();
    void setFrame(std::uint32_t i);

    bool isPlaying() const { return mode_ != PLAY_STOPPED; }
    bool isStopped() const { return mode_ == PLAY_STOPPED; }
    bool isPaused() const { return mode_ == PLAY_STOPPED && savedMode != PLAY_STOPPED; }
    PlayMode mode() const { return mode_; }
    std::uint32_t frameCount() const { return std::uint32_t(frames.size()); }
    std::uint32_t frameDuration(std::uint32_t i) const;
    std::uint32_t totalDuration() const;

    // Catches up with frameClock and returns the current frame's index; `advanced` gets the
    // number of frames passed in this call.
    std::uint32_t step(std::uint32_t* advanced = nullptr);
    // Null when there are no frames.
    Bitmap* currentFrame(bool noStep = false);
    Bitmap* get_bmp(std::uint32_t i);

private:
    std::vector<AnimationFrame> frames;
    std::uint32_t index = 0;
    std::uint32_t start = 0;
    PlayMode mode_ = PLAY_LOOP;
    PlayMode savedMode = PLAY_LOOP;
};

// A level's background turned about the screen's top middle; clears the frame when there is
// no picture.
void drawRotatingBackground(Animation& a, double turn, const Color& c);
// The current frame zoomed about the middle of the box (x, y, w, h), clipped to it.
void drawAnimationZoomed(Animation& a, int x, int y, int w, int h, double zoom, const Color& c);
