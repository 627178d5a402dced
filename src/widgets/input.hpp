// The single-line text field of the menus. Its text is the attribute "value", so actions and
// page variables read it directly; the field keeps only its caret and scroll start.
#pragma once

#include "gui/widget.hpp"
#include "media/animation.hpp"

#include <string>

namespace widgets {

class Input : public Widget {
public:
    Input();

    bool onHover() override;
    bool onClick() override;
    bool onTick() override;
    void draw(int originX, int originY, const Color& colour) override;
    void refresh() override;

    int glyphWidth(char c);
    int textWidth(const std::string& s);
    // Pixels from the scroll start to the caret.
    int caretOffset();
    // How many characters from the scroll start fit in the room.
    int visibleLength();
    void keepCaretVisible();
    void setCaret(int index);
    // px: from the left edge of the box; the caret goes in front of a character when the
    // offset left is at most half its width.
    void setCaretFromPixel(int px);
    // Copies the value into every widget named by the sync attributes.
    void syncValue();

    int drawOriginX = 0;
    int drawOriginY = 0;
    int caret = 0;
    int scrollStart = 0;
    Animation arrowLeft;
    Animation arrowRight;
    Animation leftPiece;
    Animation centrePiece;
    Animation rightPiece;
    Animation caretImage;

private:
    bool isPassword() { return attributes["special"] == "password"; }
    int room() const { return drawRect.w - 32; }
    // Actions and other fields may shorten the value behind the field's back.
    void clampToValue();
    void readKey(int key);
    void tickNamed(const char* key, const char* checked);
};

} // namespace widgets
