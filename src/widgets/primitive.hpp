// A line or a shaded rectangle at fixed screen coordinates: it stays put while its page
// slides, and ignores the page's colour.
#pragma once

#include "gui/widget.hpp"

namespace widgets {

class Primitive : public Widget {
public:
    void draw(int originX, int originY, const Color& colour) override;
};

} // namespace widgets
