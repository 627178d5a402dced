// The small quit button in the top-right corner of a full screen.
#pragma once

#include "core/quit_request.hpp"

#include <memory>
#include <string>

struct Color;
class Animation;
class Bitmap;

class CornerCloseButton final : public QuitSource {
public:
    // The pictures are the mini button's; the name is not used.
    explicit CornerCloseButton(const std::string& name);
    ~CornerCloseButton() override;
    CornerCloseButton(const CornerCloseButton&) = delete;
    CornerCloseButton& operator=(const CornerCloseButton&) = delete;

    // The frame to show: active while pressed, hover while the pointer is over the button,
    // else inactive. Null when there are no pictures.
    Bitmap* currentFrame();
    // True once for each click: a press that ends with a release over the button.
    bool clicked() override;
    void draw(const Color& colour);

private:
    bool pointerOver(const Bitmap& frame) const;

    bool pressed = false;
    std::unique_ptr<Animation> active;
    std::unique_ptr<Animation> hover;
    std::unique_ptr<Animation> inactive;
};

// The corner quit button of a full screen, which the menus draw; null in a window.
CornerCloseButton* cornerCloseButton();
// Makes the button the one the menus draw and the one quit requests poll; null for none.
void setCornerCloseButton(CornerCloseButton* button);
