/*
 * Loads a numbered run of frames from a datafile and plays them by catching up with frameClock
 * whenever a frame is asked for. For each name, the constructor tries the whole datafile first,
 * then the texture cache by name, then a single object loaded on its own, and it stops at the
 * first name that is missing or not a picture. Playback state is index, start and two modes: pause
 * clears only mode_, so resume can bring back savedMode, while every other stop clears both.
 * currentFrame calls step on demand, and the two drawing helpers at the end place the current
 * frame on the 640x480 screen.
 */
#include "media/animation.hpp"

#include "core/clock.hpp"
#include "core/game_random.hpp"
#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/render/renderer.hpp"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// Frames found by name in the texture cache come without their object; their time is kept
// beside the texture.
std::map<std::string, std::uint32_t>& cachedFrameTimes() {
    // A function-local static, so the times stay shared by every Animation. It is filled only by
    // single loads and read only for frames found by name in the cache.
    static std::map<std::string, std::uint32_t> times;
    return times;
}

// A null object counts as a picture, so data found without any object record is accepted.
bool isPicture(const DATAFILE* object) {
    return !object || object->type == DAT_BITMAP;
}

} // namespace

Animation::Animation() : start(frameClock.elapsedMilliseconds()) {}

Animation::Animation(const std::string& prefix) : Animation(prefix, gameData, true) {}

Animation::Animation(const std::string& prefix, DataFile& file, bool quiet) {
    // The loop has no bound of its own and ends at the first break. For example, with frames "…0"
    // to "…2" present, it tries "…3", stops, and keeps three frames.
    for (std::uint32_t i = 0;; ++i) {
        const std::string name = prefix + std::to_string(i);
        DATAFILE* object = nullptr;
        bool single = false;
        void* dat = file.find(name, &object);
        AnimationFrame frame;
        // Frames from outside the whole file are known by their lower-cased name.
        std::string lower;
        if (dat) {
            // A non-picture in the whole file ends the run silently; only a single load logs a
            // warning.
            if (!isPicture(object))
                break;
            frame.bitmap = Bitmap(static_cast<BITMAP*>(dat), std::string());
        } else if (isTextureNameCached(name)) {
            // Cached names are looked up lower-cased. object stays null here, so the TIME branch
            // below is skipped and the stored time, or 0, is used.
            lower = toLowerCopy(name);
            frame.bitmap = Bitmap(nullptr, lower);
            const auto time = cachedFrameTimes().find(lower);
            frame.duration = time == cachedFrameTimes().end() ? 0 : time->second;
        } else {
            lower = name;
            dat = file.getSingle(lower, &object);
            if (!dat)
                break;
            if (!isPicture(object)) {
                gameLog << "Warning, \"" << name << "\" is not a picture.\n";
                // The object is freed before leaving the loop because no frame keeps it.
                file.unload(dat);
                break;
            }
            single = true;
            frame.bitmap = Bitmap(static_cast<BITMAP*>(dat), lower);
        }
        if (object) {
            // atoi gives 0 for a missing or non-numeric TIME, and a 0 frame never holds playback
            // back.
            frame.duration = std::uint32_t(std::atoi(objectProperty(object, "TIME").c_str()));
            if (single)
                cachedFrameTimes()[lower] = frame.duration;
        }
        frames.push_back(std::move(frame));
        // The software renderer draws the object itself, so it must stay loaded.
        if (dat && !(single && currentDriverKind() == DRIVER_SOFTWARE))
            file.unload(dat);
    }
    // quiet only silences the log; an empty Animation is still built.
    if (!quiet && frames.empty())
        gameLog << "Unknown anim \"" << prefix << "\"\n";
    // Reset after loading, so the time spent loading does not count against frame 0.
    start = frameClock.elapsedMilliseconds();
}

void Animation::play(PlayMode m) {
    // The index is left alone, so play continues from the current frame on a fresh clock.
    mode_ = savedMode = m;
    start = frameClock.elapsedMilliseconds();
}

void Animation::restart(PlayMode m) {
    index = 0;
    play(m);
}

void Animation::restartWithRandomDelay(PlayMode m) {
    restart(m);
    // Skips the modulo when every duration is 0. With a total of 300 and a random value of 1000,
    // start moves 100 ms into the future.
    const std::uint32_t total = totalDuration();
    if (total > 0)
        start += std::uint32_t(gameRandom().looks.rand()) % total;
}

void Animation::pause() {
    // savedMode is kept, so isPaused reports true and resume brings the mode back.
    mode_ = PLAY_STOPPED;
}

void Animation::resume() {
    mode_ = savedMode;
}

void Animation::reset() {
    // Unlike pause, both modes are cleared, so a later resume stays stopped.
    index = 0;
    mode_ = savedMode = PLAY_STOPPED;
}

void Animation::setFrame(std::uint32_t i) {
    // Clamps rather than wraps: asking for frame 10 of 4 gives frame 3.
    index = frames.empty() ? 0 : std::min<std::uint32_t>(i, frameCount() - 1);
    mode_ = savedMode = PLAY_STOPPED;
}

std::uint32_t Animation::frameDuration(std::uint32_t i) const {
    // Wraps: with 3 frames, i = 5 reads frame 2.
    return frames.empty() ? 0 : frames[i % frames.size()].duration;
}

std::uint32_t Animation::totalDuration() const {
    std::uint32_t total = 0;
    for (const AnimationFrame& frame : frames)
        total += frame.duration;
    return total;
}

std::uint32_t Animation::step(std::uint32_t* advanced) {
    if (frames.empty())
        return 0;
    if (advanced)
        *advanced = 0;
    // While stopped, start falls behind; play and restart set it anew before time is counted
    // again.
    if (mode_ == PLAY_STOPPED)
        return index;
    const std::uint32_t now = frameClock.elapsedMilliseconds();
    const std::uint32_t last = frameCount() - 1;
    // Signed differences: a start put off into the future by a random delay still waits.
    while (std::int32_t(now - start) > std::int32_t(frames[index].duration)) {
        if (mode_ == PLAY_ONCE && index == last) {
            mode_ = savedMode = PLAY_STOPPED;
            return index;
        }
        start += frames[index].duration;
        if (advanced)
            ++*advanced;
        index = index == last ? 0 : index + 1;
        // A zero-length frame ends the catch-up on itself, so this call returns it even if more
        // time is owed.
        if (frames[index].duration == 0)
            return index;
        // Reaching the last frame in PLAY_ONCE stops at once, so that frame is held whatever its
        // duration.
        if (mode_ == PLAY_ONCE && index == last) {
            mode_ = savedMode = PLAY_STOPPED;
            return index;
        }
    }
    return index;
}

Bitmap* Animation::currentFrame(bool noStep) {
    if (frames.empty())
        return nullptr;
    // With noStep, the frame is returned without advancing time.
    if (!noStep)
        step();
    return &frames[index].bitmap;
}

Bitmap* Animation::get_bmp(std::uint32_t i) {
    if (frames.empty())
        return nullptr;
    return &frames[i % frames.size()].bitmap;
}

void drawRotatingBackground(Animation& a, double turn, const Color& c) {
    Bitmap* frame = a.currentFrame(false);
    if (!frame) {
        clearFrame();
        return;
    }
    // Centred horizontally and 180 pixels above the vertical centre: a 640x480 frame lands at (0,
    // -180).
    drawRotated(frame, (640 - frame->w) / 2, (480 - frame->h) / 2 - 180, 1.0f, 1.0f,
                float(1.0 - turn), c, true);
}

void drawAnimationZoomed(Animation& a, int x, int y, int w, int h, double zoom, const Color& c) {
    Bitmap* frame = a.currentFrame(false);
    if (!frame)
        return;
    const int fw = frame->w;
    const int fh = frame->h;
    // zoom 0.5, a 200x100 frame and a box at (0, 0, 400, 300) give shrinkW 100, shrinkH 65 and
    // drop 15, so it is drawn at (150, 140). At zoom 1, only drop remains and moves the frame 15
    // down.
    const int shrinkW = int(fw * (1 - zoom));
    const int shrinkH = int((1 - zoom) * (fh + 30));
    const int drop = int(30 * zoom);
    const int drawX = x + w / 2 - fw / 2 + shrinkW / 2;
    const int drawY = y + h / 2 - fh / 2 + (shrinkH + drop) / 2;
    // The clip is cleared afterwards so that later drawing is not cut to this box.
    setClipRect(x, y, w, h);
    drawRotated(frame, drawX, drawY, float(zoom), float(zoom), 0.0f, c, true);
    clearClipRect();
}
