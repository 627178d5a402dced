/*
 * Draws the picture loaded from "src" on refresh, optionally sliding and fading it over a timed
 * bounce, then turned, stretched to its rectangle, or at natural size. Bounce settings are reread
 * from attributes on every draw; bounceClock carries the timing between draws.
 */
#include "widgets/image.hpp"

#include "core/text_number.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <cmath>
#include <cstdint>

namespace widgets {

void Image::refresh() {
    animation = Animation(attributes["src"], gameData, true);
}

void Image::draw(int originX, int originY, const Color& colour) {
    int x = originX + drawRect.x;
    int y = originY + drawRect.y;
    Color tint = colour;
    if (attributes.count("bounce")) {
        float distance = 0.0f;
        bool done = false;
        int duration = 0;
        float direction = 0.0f;
        (void)numberFromText(attributes["bounce"], distance);
        (void)numberFromText(attributes["hasBounced"], done);
        (void)numberFromText(attributes["bounceTime"], duration);
        (void)numberFromText(attributes["bounceDirection"], direction);
        // A negative time would wrap into a slide of weeks.
        if (duration < 0)
            duration = 0;
        bool atEnd = false;
        // An expired clock restarts the slide unless hasBounced is set; bounceOnce sets it, so the
        // next expiry holds the picture at its end instead.
        if (bounceClock.expired()) {
            if (!done) {
                bounceClock.start(std::uint32_t(duration));
                if (attributes.count("bounceOnce"))
                    attributes["hasBounced"] = "1";
            } else {
                atEnd = true;
            }
        }
        float progress = 0.0f;
        if (atEnd)
            progress = 1.0f;
        else if (bounceClock.getDuration() > 0)
            progress = float(bounceClock.elapsed()) / float(bounceClock.getDuration());
        if (attributes.count("fadeIn"))
            tint.a *= progress;
        if (attributes.count("fadeOut"))
            tint.a *= 1.0f - progress;
        // Eased with a quarter sine: halfway in time, progress 0.5 moves sin(pi/4), about 0.71, of
        // the distance.
        const float offset = std::sin(progress * float(M_PI) / 2.0f) * distance;
        // bounceDirection is in turns: 0 moves along +y, 0.25 along +x.
        const double angle = double(direction) * 2.0 * M_PI;
        x += int(std::sin(angle) * offset);
        y += int(std::cos(angle) * offset);
    }
    Bitmap* frame = animation.currentFrame();
    if (!frame)
        return;
    const int w = drawRect.w;
    const int h = drawRect.h;
    if (attributes.count("rotation")) {
        float turns = 0.0f;
        (void)numberFromText(attributes["rotation"], turns);
        drawRotated(frame, x, y, 1.0f, 1.0f, turns, tint);
    } else if (w < 1 || h < 1 || (frame->w == w && frame->h == h) || frame->w < 1 || frame->h < 1) {
        drawSprite(frame, x, y, tint);
    } else {
        // A 32x16 frame in a 64x64 rectangle is scaled by 2 across and 4 down.
        drawRotated(frame, x, y, float(w) / float(frame->w), float(h) / float(frame->h), 0.0f,
                    tint);
    }
}

} // namespace widgets
