/*
 * Provides the corner quit button, and the one shown button that menus draw and quit requests
 * poll. Its frame comes from three animations, chosen by press and pointer state. clicked()
 * follows the mouse button across calls, so a press released over the button counts once.
 */
#include "media/corner_close_button.hpp"

#include "media/animation.hpp"
#include "media/bitmap.hpp"
#include "media/color.hpp"
#include "media/draw.hpp"
#include "media/text_printer.hpp"

#include <allegro.h>

namespace {

// Set by setCornerCloseButton and never deleted here.
CornerCloseButton* shownButton = nullptr;

} // namespace

CornerCloseButton* cornerCloseButton() {
    return shownButton;
}

void setCornerCloseButton(CornerCloseButton* button) {
    shownButton = button;
    setQuitSource(button);
}

CornerCloseButton::CornerCloseButton(const std::string&)
    : active(std::make_unique<Animation>("GUI/MINIBUTTON/ACTIVE/")),
      hover(std::make_unique<Animation>("GUI/MINIBUTTON/HOVER/")),
      inactive(std::make_unique<Animation>("GUI/MINIBUTTON/INACTIVE/")) {}

CornerCloseButton::~CornerCloseButton() = default;

bool CornerCloseButton::pointerOver(const Bitmap& frame) const {
    // The pointer comes in the mode's pixels; the button sits in the 640x480 design space,
    // as the menus see it.
    const int x = SCREEN_W > 0 ? mouse_x * 640 / SCREEN_W : mouse_x;
    const int y = SCREEN_H > 0 ? mouse_y * 480 / SCREEN_H : mouse_y;
    // At 1280 wide, mouse_x 1270 scales to 635; a 20-pixel frame counts x above 620 as over.
    return x > 640 - frame.w && y < frame.h;
}

Bitmap* CornerCloseButton::currentFrame() {
    Bitmap* frame = active->currentFrame();
    if (!frame)
        return pressed ? frame : inactive->currentFrame();
    if (pressed)
        return frame;
    if (pointerOver(*frame))
        return hover->currentFrame();
    return inactive->currentFrame();
}

bool CornerCloseButton::clicked() {
    Bitmap* frame = currentFrame();
    if (!frame)
        return false;
    const bool down = mouse_b != 0;
    const bool released = pressed && !down;
    if (!down)
        pressed = false;
    // A release off the button returns here with pressed already cleared, so dragging away cancels
    // the click.
    if (!pointerOver(*frame))
        return false;
    pressed = down;
    return released;
}

void CornerCloseButton::draw(const Color& colour) {
    Bitmap* frame = currentFrame();
    if (!frame)
        return;
    drawSprite(frame, 639 - frame->w, 1, colour, false);
    // The label sits 9 pixels right of the sprite's left edge (648 against 639) and one row lower.
    TextPrinter label(648 - frame->w, 2, colour, 0);
    label << "x";
}
