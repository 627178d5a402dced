/*
 * Draws menu push buttons whose picture follows the pointer: hover, leave, click and release
 * switch the shown look, which picks a row of left, centre and right animation pieces, or one
 * image for the mini button. Button consults isDisabled on each look change, on release and on
 * draw, so a disabled button keeps its look, plays no release sound and draws inactive at half
 * alpha. Its label is the "text" attribute, centred with the default font.
 */
#include "widgets/button.hpp"

#include "core/profile.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "widgets/widget_helpers.hpp"

namespace widgets {

namespace {

// Rows follow the Look order inactive, active, hover, so pieces[shown] indexes them directly.
const char* const buttonPieces[3][3] = {
    {"GUI/BUTTON/INACTIVE/LEFT/", "GUI/BUTTON/INACTIVE/CENTER/", "GUI/BUTTON/INACTIVE/RIGHT/"},
    {"GUI/BUTTON/ACTIVE/LEFT/", "GUI/BUTTON/ACTIVE/CENTER/", "GUI/BUTTON/ACTIVE/RIGHT/"},
    {"GUI/BUTTON/HOVER/LEFT/", "GUI/BUTTON/HOVER/CENTER/", "GUI/BUTTON/HOVER/RIGHT/"}};

const char* const miniImages[3] = {"GUI/MINIBUTTON/INACTIVE/", "GUI/MINIBUTTON/ACTIVE/",
                                   "GUI/MINIBUTTON/HOVER/"};

} // namespace

Button::Button(int x, int y, int w) : Widget(x, y, w, 64) {
    for (int look = 0; look < 3; ++look)
        for (int piece = 0; piece < 3; ++piece)
            pieces[look][piece] = Animation(buttonPieces[look][piece], gameData, true);
}

bool Button::isDisabled() {
    if (attributes["special"] == "disabled")
        return true;
    const auto required = attributes.find("requireAttribute");
    if (required != attributes.end()) {
        const std::string name = required->second;
        // Example: requireAttribute=playerName keeps the button disabled while the attribute
        // playerName is empty, whatever "require" says.
        return attributes[name].empty();
    }
    if (attributes["require"] == "curProfile")
        return !currentProfile;
    return false;
}

// A disabled button ignores look changes; draw forces it to inactive anyway.
void Button::show(Look look) {
    if (!isDisabled())
        shown = look;
}

bool Button::onHover() {
    show(hover);
    return false;
}

bool Button::onLeave() {
    show(inactive);
    return false;
}

bool Button::onClick() {
    show(active);
    return false;
}

bool Button::onRelease() {
    if (isDisabled())
        return false;
    shown = hover;
    const std::string sound = attributes["releaseSound"];
    if (!sound.empty())
        playMenuSound(sound);
    return false;
}

void Button::draw(int originX, int originY, const Color& colour) {
    const int x = originX + drawRect.x;
    const int y = originY + drawRect.y;
    const int w = drawRect.w;
    Color c = colour;
    if (isDisabled()) {
        shown = inactive;
        c.a *= 0.5f;
    }
    Bitmap* left = pieces[shown][0].currentFrame();
    Bitmap* centre = pieces[shown][1].currentFrame();
    Bitmap* right = pieces[shown][2].currentFrame();
    if (!left || !centre || !right)
        return;
    drawSprite(left, x, y, c);
    drawSprite(right, x + w - right->w, y, c);
    // Narrower than its caps, the button has no room for a centre.
    const int gap = w - (left->w + right->w);
    if (gap >= 0 && centre->w > 0)
        drawRotated(centre, x + left->w, y, float(gap) / float(centre->w), 1.0f, 0.0f, c);
    const Font* font = defaultFont();
    if (!font)
        return;
    const std::string text = attributes["text"];
    // Vertical centring uses the centre piece's height rather than the 64-pixel rectangle.
    font->drawText(text, x + w / 2 - font->textWidth(text) / 2,
                   y + centre->h / 2 - font->lineHeight() / 2, c, 0);
}

void Button::refresh() {
    // A 200x64 hit rectangle becomes 193x49, three pixels lower.
    hitRect.y += 3;
    hitRect.w -= 7;
    hitRect.h -= 15;
}

MiniButton::MiniButton() : Widget(0, 0, 0, 0) {
    for (int look = 0; look < 3; ++look)
        images[look] = Animation(miniImages[look], gameData, true);
}

bool MiniButton::onHover() {
    shown = hover;
    return false;
}

bool MiniButton::onLeave() {
    shown = inactive;
    return false;
}

bool MiniButton::onClick() {
    shown = active;
    return false;
}

bool MiniButton::onRelease() {
    shown = hover;
    return false;
}

void MiniButton::draw(int originX, int originY, const Color& colour) {
    if (Bitmap* frame = images[shown].currentFrame())
        drawSprite(frame, originX + drawRect.x, originY + drawRect.y, colour);
}

void MiniButton::refresh() {
    // A 20x20 hit rectangle at (10,10) becomes 15x15 at (9,9), and shrinks again on every call.
    hitRect.x -= 1;
    hitRect.y -= 1;
    hitRect.w -= 5;
    hitRect.h -= 5;
}

} // namespace widgets
