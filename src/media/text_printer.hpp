// A text cursor over the default font: prints piece after piece, following newlines.
#pragma once

#include "media/color.hpp"

#include <sstream>
#include <string>

class TextPrinter {
public:
    // align: 0 left, 1 centred, 2 right; a new line starts at x.
    TextPrinter(int x, int y, const Color& c, int align);

    // Prints s line by line and leaves the cursor after its end; s keeps only its last line,
    // so hand over a copy.
    void print(std::string& s);

    template <typename T> TextPrinter& operator<<(const T& value) {
        std::ostringstream out;
        out << value;
        text = out.str();
        std::string copy = text;
        print(copy);
        return *this;
    }

    int align;
    Color color;
    int x;
    int y;
    int lineStartX;
    // The last formatted text.
    std::string text;
};

// Formats value into out as a stream writes it; the second argument is not used.
template <typename Ignored, typename T>
bool toText(std::string& out, const Ignored&, const T& value) {
    std::ostringstream stream;
    stream << value;
    out = stream.str();
    return true;
}
