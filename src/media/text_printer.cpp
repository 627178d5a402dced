/*
 * Draws text with the default font one line at a time, advancing x by each line's width and, at
 * every newline, returning x to lineStartX one line height lower; the string is consumed as its
 * lines are drawn.
 */
#include "media/text_printer.hpp"

#include "media/font.hpp"

TextPrinter::TextPrinter(int x, int y, const Color& c, int align)
    : align(align), color(c), x(x), y(y), lineStartX(x) {}

void TextPrinter::print(std::string& s) {
    const Font& font = *defaultFont();
    for (;;) {
        const std::size_t newline = s.find('\n');
        const std::string line = s.substr(0, newline);
        font.drawText(line, x, y, color, align);
        // The cursor moves right by the width whatever the alignment.
        x += font.textWidth(line);
        if (newline == std::string::npos)
            return;
        x = lineStartX;
        y += font.lineHeight();
        if (newline + 1 == s.size())
            return;
        s.erase(0, newline + 1);
    }
}
