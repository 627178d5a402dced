/*
 * Draws a line or a shaded rectangle from the widget's own attributes and ignores the origin and
 * colour the page passes in. It first gathers four corner colours from keys such as "r1" to "a4".
 * It then reads integer positions and sizes through whole and picks the shape by "type".
 */
#include "widgets/primitive.hpp"

#include "core/text_number.hpp"
#include "media/color.hpp"
#include "media/draw.hpp"

#include <string>

namespace widgets {

namespace {

// Reads an integer attribute and returns fallback when the key is absent; find, unlike operator[],
// leaves the attribute map unchanged.
int whole(Widget& widget, const char* key, int fallback) {
    int value = fallback;
    const auto found = widget.attributes.find(key);
    if (found != widget.attributes.end())
        (void)numberFromText(found->second, value);
    return value;
}

} // namespace

void Primitive::draw(int, int, const Color&) {
    Color colours[4];
    // Corner n reads the keys of each component plus n+1, so the second colour comes from "r2",
    // "g2", "b2" and "a2". A corner with none of its four keys copies the whole previous colour.
    for (int n = 0; n < 4; ++n) {
        const std::string index = std::to_string(n + 1);
        float* parts[4] = {&colours[n].r, &colours[n].g, &colours[n].b, &colours[n].a};
        const char* names[4] = {"r", "g", "b", "a"};
        bool any = false;
        for (int part = 0; part < 4; ++part) {
            const auto found = attributes.find(names[part] + index);
            if (found == attributes.end())
                continue;
            any = true;
            (void)numberFromText(found->second, *parts[part]);
        }
        // A corner the line leaves out takes the one before it.
        if (!any && n > 0)
            colours[n] = colours[n - 1];
    }
    // A type that is absent or unknown matches neither branch, so nothing is drawn.
    const std::string type = attributes["type"];
    const int x1 = whole(*this, "x1", 0);
    const int y1 = whole(*this, "y1", 0);
    if (type == "line") {
        // A line uses only the first two corner colours, running from (x1,y1) to (x2,y2); its
        // width defaults to 1.
        drawLine(x1, y1, whole(*this, "x2", 0), whole(*this, "y2", 0), whole(*this, "width", 1),
                 colours[0], colours[1]);
    } else if (type == "rect" || type == "rectangle" || type == "gradient") {
        // The rectangle's width and height default to 1, and all four corner colours are passed in
        // order for the shading.
        drawGradientRect(x1, y1, whole(*this, "width", 1), whole(*this, "height", 1), colours[0],
                         colours[1], colours[2], colours[3]);
    }
}

} // namespace widgets
