// A horizontal value control: "-" and "+" arrows around a track whose meter shows "value",
// a number from 0 to 1.
#pragma once

#include "gui/widget.hpp"
#include "media/animation.hpp"

namespace widgets {

class Slider : public Widget {
public:
    Slider();

    bool onHover() override;
    bool onDrag() override;
    bool onLeave() override;
    bool onClick() override;
    bool onRelease() override;
    bool holdsPointer() const override { return dragging; }
    void draw(int originX, int originY, const Color& colour) override;

    // Sixteen-pixel track tiles between the arrows; none below 118 pixels of width.
    int tiles() const { return (drawRect.w - 102) / 16; }
    int trackWidth() const { return 16 * tiles(); }

    float value = 0.0f;
    int drawOriginX = 0;
    int drawOriginY = 0;
    Animation trackLeft;
    Animation trackRight;
    Animation trackCentre;
    Animation meter;
    Animation arrowActive;
    Animation arrowInactive;
    Animation arrowHover;
    Animation* leftArrow;
    Animation* rightArrow;

private:
    struct Pointer {
        int x;
        int y;
    };
    Pointer pointer() const;
    bool overLeftArrow(const Pointer& p) const;
    bool overRightArrow(const Pointer& p) const;
    // Where the pointer's x falls along the track: 0 at its start, 1 at its end, beyond
    // them outside.
    float alongTrack(const Pointer& p) const;
    // The value under the pointer, when it is over the track.
    bool overTrack(const Pointer& p, float& at) const;
    void readValue();
    void writeValue();
    void followPointer();
    void followDrag();

    // Set by a press off the arrows, until its release.
    bool dragging = false;
};

} // namespace widgets
