// A picture of the page: natural size, stretched to its rectangle or turned, and able to
// slide a set distance while fading in or out.
#pragma once

#include "core/stopwatch.hpp"
#include "gui/widget.hpp"
#include "media/animation.hpp"

namespace widgets {

class Image : public Widget {
public:
    void draw(int originX, int originY, const Color& colour) override;
    // Builds the picture from "src".
    void refresh() override;

    Animation animation;
    stopwatch bounceClock;
};

} // namespace widgets
