#include "core/corner_close_button.hpp"

// Stand-in until the button has its pictures: never clicked, draws nothing.
CornerCloseButton::CornerCloseButton(const std::string& name) {
    (void)name;
}

bool CornerCloseButton::clicked() {
    return false;
}

void CornerCloseButton::draw(const Color& colour) {
    (void)colour;
}
