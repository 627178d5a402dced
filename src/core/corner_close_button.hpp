// The small quit button in the top-right corner of a full screen.
#pragma once

#include <string>

struct Color;

class CornerCloseButton {
public:
    explicit CornerCloseButton(const std::string& name);
    CornerCloseButton(const CornerCloseButton&) = delete;
    CornerCloseButton& operator=(const CornerCloseButton&) = delete;

    // True once for each click.
    bool clicked();
    void draw(const Color& colour);
};
