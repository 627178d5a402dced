/*
 * Draws a label's "text" with the font taken at refresh. It tints the page colour by optional "r",
 * "g", "b" and "a" factors and shifts the text left for "center" or "right".
 */
#include "widgets/text.hpp"

#include "core/text_number.hpp"
#include "media/color.hpp"
#include "media/font.hpp"

namespace widgets {

void Text::refresh() {
    font = defaultFont();
}

void Text::draw(int originX, int originY, const Color& colour) {
    if (!font)
        return;
    const std::string text = attributes["text"];
    const int width = font->textWidth(text);
    Color c = colour;
    const std::pair<const char*, float*> factors[] = {
        {"r", &c.r}, {"g", &c.g}, {"b", &c.b}, {"a", &c.a}};
    // Each factor given multiplies its component: "a" of 0.5 halves the alpha passed in.
    for (const auto& [key, component] : factors) {
        const auto found = attributes.find(key);
        if (found == attributes.end())
            continue;
        float factor = 1.0f;
        (void)numberFromText(found->second, factor);
        *component *= factor;
    }
    // Centring moves left by half the width, so 40-pixel text at x 100 starts at 80.
    int x = originX + drawRect.x;
    const std::string align = attributes["align"];
    if (align == "center")
        x -= width / 2;
    else if (align == "right")
        x -= width;
    font->drawText(text, x, originY + drawRect.y, c, 0);
}

} // namespace widgets
