// The menus' image button. Stand-in until the widget toolkit lands: a rectangle with a "text",
// whose four event handlers pick its look; it draws a plain box and its text.
#pragma once

#include "media/color.hpp"
#include "media/draw.hpp"
#include "media/text_printer.hpp"

#include <map>
#include <string>

namespace widgets {

class Button {
public:
    enum Look { inactive, hover, active };

    // The draw and hit rectangle is (x, y, w, 64).
    Button(int x, int y, int w) : x(x), y(y), w(w) {}

    void onHover() { look = hover; }
    void onLeave() { look = inactive; }
    void onClick() { look = active; }
    void onRelease() { look = hover; }

    void draw(int offsetX, int offsetY, const Color& colour) {
        const float shade = look == active ? 0.6f : look == hover ? 0.45f : 0.3f;
        fillRect(x + offsetX, y + offsetY, w, h, Color(shade, shade, shade, 1.0f) * colour);
        std::string text = attributes["text"];
        TextPrinter(x + offsetX + w / 2, y + offsetY + h / 2 - 8, colour, 1).print(text);
    }

    int x;
    int y;
    int w;
    int h = 64;
    Look look = inactive;
    std::map<std::string, std::string> attributes;
};

} // namespace widgets
