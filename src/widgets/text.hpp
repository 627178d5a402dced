// A one-line label of a page: left-aligned, centred or ending at its point.
#pragma once

#include "gui/widget.hpp"

class Font;

namespace widgets {

class Text : public Widget {
public:
    Text() : Widget(0, 0, 0, 0) {}

    // Takes the menus' font; a label draws only after its first refresh.
    void refresh() override;
    // The page has applied "r", "g", "b", "a" once; the label applies them again.
    void draw(int originX, int originY, const Color& colour) override;

private:
    const Font* font = nullptr;
};

} // namespace widgets
