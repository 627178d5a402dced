/*
 * Edits a single-line field over the "value" attribute. While focused, onTick hands one queued key
 * per tick to readKey, which edits the value, moves the caret and keeps it in view by moving
 * scrollStart. Drawing measures glyphs with the default font, or asterisks for password fields, to
 * decide how many characters fit and where the caret sits, and shows arrows when text is hidden on
 * either side. Typing or emptying the field can set "checked" on named widgets, and syncValue
 * copies the value into other named widgets on each tick.
 */
#include "widgets/input.hpp"

#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/text_printer.hpp"
#include "widgets/widget_helpers.hpp"

#include <allegro.h>

#include <algorithm>

namespace widgets {

namespace {

// Control bytes would end up in profile names, which the store refuses.
bool isPrintable(int character) {
    return character >= 32 && character != 127;
}

} // namespace

Input::Input()
    : arrowLeft("GUI/INPUTBOX/ARROW/LEFT/", gameData, true),
      arrowRight("GUI/INPUTBOX/ARROW/RIGHT/", gameData, true),
      leftPiece("GUI/INPUTBOX/LEFT/", gameData, true),
      centrePiece("GUI/INPUTBOX/CENTER/", gameData, true),
      rightPiece("GUI/INPUTBOX/RIGHT/", gameData, true),
      caretImage("GUI/INPUTBOX/CARET/", gameData, true) {
    drawRect.w = 150;
    drawRect.h = 32;
    attributes["rolloverCursor"] = "GUI/CURSOR/TEXT/";
    attributes["preserveFocus"] = "1";
}

int Input::glyphWidth(char c) {
    const Font* font = defaultFont();
    if (!font)
        return 0;
    // Password fields measure '*' for every character, so widths match what draw prints.
    return font->advance(isPassword() ? '*' : c);
}

int Input::textWidth(const std::string& s) {
    const Font* font = defaultFont();
    if (!font)
        return 0;
    return font->textWidth(isPassword() ? std::string(s.size(), '*') : s);
}

void Input::clampToValue() {
    const int length = int(attributes["value"].size());
    caret = std::clamp(caret, 0, length);
    scrollStart = std::clamp(scrollStart, 0, length);
}

int Input::caretOffset() {
    clampToValue();
    const std::string& value = attributes["value"];
    int offset = 0;
    for (int i = scrollStart; i < caret; ++i)
        offset += glyphWidth(value[i]);
    return offset;
}

int Input::visibleLength() {
    clampToValue();
    const std::string& value = attributes["value"];
    int left = room();
    int count = 0;
    for (int i = scrollStart; i < int(value.size()); ++i) {
        left -= glyphWidth(value[i]);
        // A character that would leave less than one pixel does not count: with the default room
        // of 118 and 10-pixel glyphs, 11 characters fit, since the twelfth leaves -2.
        if (left < 1)
            break;
        ++count;
    }
    return count;
}

void Input::keepCaretVisible() {
    clampToValue();
    const std::string& value = attributes["value"];
    const int length = int(value.size());
    // After deletions scrollStart can sit at or past the end; it is pulled back to the last
    // character, or 0 for an empty value.
    if (scrollStart >= length)
        scrollStart = std::max(length - 1, 0);
    if (caret < scrollStart) {
        scrollStart = caret;
        return;
    }
    // With the caret right of the window, the start advances one character at a time until the
    // text up to the caret fits the room.
    while (scrollStart < caret &&
           textWidth(value.substr(scrollStart, caret - scrollStart)) > room())
        ++scrollStart;
}

void Input::setCaret(int index) {
    caret = std::clamp(index, 0, int(attributes["value"].size()));
    keepCaretVisible();
}

void Input::setCaretFromPixel(int px) {
    clampToValue();
    const std::string& value = attributes["value"];
    int at = scrollStart;
    for (; at < int(value.size()); ++at) {
        const int g = glyphWidth(value[at]);
        // With 10-pixel glyphs a click at px 4 puts the caret at scrollStart and one at px 6 a
        // character further; integer halving makes a 9-pixel glyph's half 4.
        if (g / 2 >= px)
            break;
        px -= g;
    }
    setCaret(at);
}

bool Input::onClick() {
    if (mouseButtonDown())
        setCaretFromPixel(designPointer(drawOriginX, 0).x - drawRect.x);
    return false;
}

bool Input::onHover() {
    // Hovering with the button held drags the caret, since onClick acts only while the mouse
    // button is down.
    return onClick();
}

void Input::tickNamed(const char* key, const char* checked) {
    const auto found = attributes.find(key);
    if (found == attributes.end() || !activeGui)
        return;
    if (Widget* target = activeGui->findWidget("name", found->second))
        target->attributes["checked"] = checked;
}

void Input::readKey(int key) {
    // The scancode sits above the low byte and the character in it: key 0x1E61 splits into
    // scancode 0x1E and character 0x61.
    const int scancode = key >> 8;
    const int character = key & 0xff;
    std::string& value = attributes["value"];
    clampToValue();
    switch (scancode) {
    case KEY_ENTER: {
        const auto action = attributes.find("enterAction");
        if (action != attributes.end() && activeGui)
            activeGui->pushAction(action->second, this);
        break;
    }
    case KEY_BACKSPACE:
        if (caret != 0 && !value.empty()) {
            value.erase(caret - 1, 1);
            // Example: value "abc" with the caret at 2 becomes "ac" with the caret at 1.
            setCaret(caret - 1);
        }
        break;
    case KEY_DEL:
        if (caret < int(value.size())) {
            value.erase(caret, 1);
            // The caret stays put, but setCaret reruns so scrolling adjusts to the shorter text.
            setCaret(caret);
        }
        break;
    case KEY_LEFT:
        setCaret(caret - 1);
        break;
    case KEY_RIGHT:
        setCaret(caret + 1);
        break;
    case KEY_HOME:
        setCaret(0);
        break;
    case KEY_END:
        setCaret(int(value.size()));
        break;
    case KEY_TAB:
        break;
    default: {
        // Other scancodes insert only a printable byte, and only one listed in restrictTo when
        // that attribute exists; restrictTo="0123456789" accepts digits only.
        if (character == 0 || !isPrintable(character))
            break;
        const auto allowed = attributes.find("restrictTo");
        if (allowed != attributes.end() &&
            allowed->second.find(char(character)) == std::string::npos)
            break;
        value.insert(value.begin() + caret, char(character));
        setCaret(caret + 1);
        // Typing checks one named widget and unchecks another; deleting does not.
        tickNamed("checkOnType", "1");
        tickNamed("uncheckOnType", "0");
        break;
    }
    }
    // Runs after every key, ENTER and arrows included, so an empty field rewrites its targets on
    // each key.
    if (attributes["value"].empty()) {
        tickNamed("checkOnEmpty", "1");
        tickNamed("uncheckOnEmpty", "0");
    }
}

bool Input::onTick() {
    int key = 0;
    if (hasFocus && takeKey(key))
        readKey(key);
    // Sync runs every tick whether or not the field has focus, so the targets also follow changes
    // made by actions.
    if (attributes.count("syncValueWith"))
        syncValue();
    return false;
}

void Input::syncValue() {
    if (!activeGui)
        return;
    const std::string value = attributes["value"];
    // isConfirm writes into the targets' "confirm" attribute instead of their "value".
    const char* slot = attributes.count("isConfirm") ? "confirm" : "value";
    // Walks syncValueWith, then syncValueWith2, 3 and so on until a name is absent, empty or
    // matches nothing; syncValueWith1 only stands in for the first, and a first name that matches
    // nothing stops the walk before syncValueWith2.
    for (int n = 1;; ++n) {
        Widget* target = nullptr;
        if (n == 1) {
            target = activeGui->findWidget("name", attributes["syncValueWith"]);
            const auto fallback = attributes.find("syncValueWith1");
            if (!target && fallback != attributes.end() && !fallback->second.empty())
                target = activeGui->findWidget("name", fallback->second);
        } else {
            // An absent name ends the walk: read as empty it would match, for ever, any
            // widget whose name is empty.
            const auto name = attributes.find("syncValueWith" + std::to_string(n));
            if (name != attributes.end() && !name->second.empty())
                target = activeGui->findWidget("name", name->second);
        }
        if (!target)
            return;
        target->attributes[slot] = value;
    }
}

void Input::refresh() {
    hitRect.x -= 1;
    hitRect.y -= 1;
    hitRect.w -= 7;
    // The hit rectangle moves one pixel up and left, loses 7 in width and gains 9 in height, and
    // each refresh repeats this.
    hitRect.h += 9;
    if (attributes.count("syncValueWith"))
        syncValue();
    // The caret starts at the end of the value, scrolled so the end is in view.
    setCaret(int(attributes["value"].size()));
}

void Input::draw(int originX, int originY, const Color& colour) {
    drawOriginX = originX;
    drawOriginY = originY;
    clampToValue();
    const int x = originX + drawRect.x;
    const int y = originY + drawRect.y;
    const int w = drawRect.w;
    if (Bitmap* frame = leftPiece.currentFrame())
        drawSprite(frame, x, y, colour);
    if (Bitmap* frame = centrePiece.currentFrame()) {
        if (frame->w > 0)
            drawRotated(frame, x + 32, y, float(w - 64.0) / float(frame->w), 1.0f, 0.0f, colour);
    }
    if (Bitmap* frame = rightPiece.currentFrame())
        drawSprite(frame, x + w - 32, y, colour);

    const int shown = visibleLength();
    const std::string& value = attributes["value"];
    std::string text = isPassword() ? std::string(shown, '*') : value.substr(scrollStart, shown);
    // Text starts 16 pixels in; the caret below uses the same inset plus caretOffset, centred on
    // its image.
    TextPrinter(x + 16, y + 10, colour, 0).print(text);

    if (hasFocus) {
        if (Bitmap* frame = caretImage.currentFrame())
            drawSprite(frame, x + 16 + caretOffset() - frame->w / 2, y + 5, colour);
    }
    if (scrollStart > 0) {
        if (Bitmap* frame = arrowLeft.currentFrame())
            drawSprite(frame, x - 32, y + 8, colour);
    }
    // The right arrow shows when characters remain past the visible ones.
    if (scrollStart + shown < int(attributes["value"].size())) {
        if (Bitmap* frame = arrowRight.currentFrame())
            drawSprite(frame, x + w, y + 8, colour);
    }
}

} // namespace widgets
