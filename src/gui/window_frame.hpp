// A framed window of the menus. Stand-in until the page system lands: it keeps its rectangle
// and prints its title where the title bar will be, over a plain fill.
#pragma once

#include "media/color.hpp"
#include "media/draw.hpp"
#include "media/text_printer.hpp"

#include <string>

class WindowFrame {
public:
    WindowFrame(float x, float y, int w, int h) : x(x), y(y), w(w), h(h) {}

    void draw(const std::string& title, bool fill, const Color& colour) {
        if (fill)
            fillRect(int(x), int(y), w, h, Color(0.2f, 0.2f, 0.3f, 0.9f) * colour);
        std::string text = title;
        TextPrinter(int(x) + w / 2, int(y) + 4, colour, 1).print(text);
    }

    float x;
    float y;
    int w;
    int h;
};
