#include "widgets/slider.hpp"

#include "core/text_number.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/sound.hpp"
#include "widgets/widget_helpers.hpp"

#include <algorithm>
#include <sstream>

namespace widgets {

Slider::Slider()
    : trackLeft("GUI/SLIDER/LEFT/", gameData, true),
      trackRight("GUI/SLIDER/RIGHT/", gameData, true),
      trackCentre("GUI/SLIDER/CENTER/", gameData, true), meter("GUI/SLIDER/METER/", gameData, true),
      arrowActive("GUI/MINIBUTTON/ACTIVE/", gameData, true),
      arrowInactive("GUI/MINIBUTTON/INACTIVE/", gameData, true),
      arrowHover("GUI/MINIBUTTON/HOVER/", gameData, true), leftArrow(&arrowInactive),
      rightArrow(&arrowInactive) {}

Slider::Pointer Slider::pointer() const {
    const Point p = designPointer(drawOriginX, drawOriginY);
    return Pointer{p.x, p.y};
}

bool Slider::overLeftArrow(const Pointer& p) const {
    const Rect& r = drawRect;
    return r.x <= p.x && p.x <= r.x + 32 && r.y <= p.y && p.y <= r.y + 32;
}

bool Slider::overRightArrow(const Pointer& p) const {
    const Rect& r = drawRect;
    return r.x + r.w - 32 <= p.x && p.x <= r.x + r.w && r.y <= p.y && p.y <= r.y + 32;
}

float Slider::alongTrack(const Pointer& p) const {
    return float(p.x - 12 - (drawRect.x + 35)) / float(trackWidth());
}

bool Slider::overTrack(const Pointer& p, float& at) const {
    // A slider too narrow for a track has none: the arrows alone step it.
    if (trackWidth() <= 0)
        return false;
    const Rect& r = drawRect;
    const float along = alongTrack(p);
    if (!(0.0f <= along && along <= 1.0f && r.y <= p.y && p.y <= r.y + 32))
        return false;
    at = along;
    return true;
}

void Slider::readValue() {
    (void)numberFromText(attributes["value"], value);
}

void Slider::writeValue() {
    std::ostringstream text;
    text << double(value);
    attributes["value"] = text.str();
}

void Slider::followPointer() {
    float at = 0.0f;
    if (overTrack(pointer(), at))
        value = at;
    writeValue();
}

// A held drag goes by the pointer's x alone, so a hand that drifts off the track keeps the
// meter, and past an end it is that end. Over an arrow the meter waits: a release there steps
// from it.
void Slider::followDrag() {
    const Pointer p = pointer();
    if (trackWidth() > 0 && !overLeftArrow(p) && !overRightArrow(p))
        value = std::clamp(alongTrack(p), 0.0f, 1.0f);
    writeValue();
}

bool Slider::onClick() {
    const Pointer p = pointer();
    dragging = false;
    if (overLeftArrow(p)) {
        leftArrow = &arrowActive;
    } else if (overRightArrow(p)) {
        rightArrow = &arrowActive;
    } else {
        dragging = true;
        followPointer();
    }
    return false;
}

bool Slider::onHover() {
    const Pointer p = pointer();
    leftArrow = overLeftArrow(p) && leftArrow != &arrowActive ? &arrowHover : &arrowInactive;
    rightArrow = overRightArrow(p) && rightArrow != &arrowActive ? &arrowHover : &arrowInactive;
    if (mouseButtonsHeld() & 1)
        followPointer();
    return false;
}

// A press on the slider gives it the page's focus, so the held button's moves arrive here
// rather than as hovers. A press on an arrow waits for its release; a focus kept after a
// release moves nothing without the button, and with a button pressed elsewhere it follows
// the track as a hover would.
bool Slider::onDrag() {
    if (!(mouseButtonsHeld() & 1))
        return false;
    if (dragging)
        followDrag();
    else if (leftArrow != &arrowActive && rightArrow != &arrowActive)
        followPointer();
    return false;
}

bool Slider::onRelease() {
    dragging = false;
    const auto sound = attributes.find("releaseSound");
    if (sound != attributes.end())
        playSample(sound->second, SoundParams{0.5f, 1.0f, 1.0f});
    readValue();
    const Pointer p = pointer();
    if (overRightArrow(p))
        value += 0.125f;
    else if (overLeftArrow(p))
        value -= 0.125f;
    if (value > 1.0f)
        value = 1.0f;
    if (value < 0.0f)
        value = 0.0f;
    writeValue();
    leftArrow = overLeftArrow(p) ? &arrowHover : &arrowInactive;
    rightArrow = overRightArrow(p) ? &arrowHover : &arrowInactive;
    return false;
}

bool Slider::onLeave() {
    dragging = false;
    leftArrow = &arrowInactive;
    rightArrow = &arrowInactive;
    return false;
}

void Slider::draw(int originX, int originY, const Color& colour) {
    drawOriginX = originX;
    drawOriginY = originY;
    const int x = originX + drawRect.x;
    const int y = originY + drawRect.y;
    const int k = tiles();
    const int track = trackWidth();
    const Font* font = defaultFont();
    const auto sign = [&](char c, int left) {
        if (font)
            font->drawText(std::string(1, c), left + 16 - font->advance(c) / 2,
                           y + 17 - font->lineHeight() / 2, colour, 0);
    };
    if (Bitmap* frame = leftArrow->currentFrame())
        drawSprite(frame, x, y, colour);
    sign('-', x);
    if (Bitmap* frame = trackLeft.currentFrame())
        drawSprite(frame, x + 35, y, colour);
    if (Bitmap* frame = trackCentre.currentFrame())
        drawRotated(frame, x + 51, y, float(k), 1.0f, 0.0f, colour);
    readValue();
    if (Bitmap* frame = meter.currentFrame())
        drawRotated(frame, x + 51, y + 5, float(k) * value, 1.4f, 0.0f, colour);
    if (Bitmap* frame = trackRight.currentFrame())
        drawSprite(frame, x + 51 + track, y, colour);
    if (Bitmap* frame = rightArrow->currentFrame())
        drawSprite(frame, x + 70 + track, y, colour);
    sign('+', x + 70 + track);
}

} // namespace widgets
