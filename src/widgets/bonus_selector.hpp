// The bonus list: fifteen picture rows, one of them selected. A release or UP and DOWN pick a
// row, and two quick releases on one row play the accept sound; the page reacts through the
// list widget's own actions.
#pragma once

#include "media/animation.hpp"
#include "widgets/list_box.hpp"

#include <cstdint>

namespace widgets {
class BonusSelector;
}

class Bonus : public widgets::ListBox::Element {
public:
    explicit Bonus(widgets::ListBox* list);
    ~Bonus() override;

    void draw(int srcX, int srcY, int dstX, int dstY, int width, int height,
              const Color& colour) override;
    bool onLeave() override;
    bool onRelease(int x, int y) override;
    bool onTick() override;

    // Makes this the selected row and scrolls it into view.
    void select();

    std::uint32_t lastReleaseTime = 0;
    // A first release was seen; a leave or the second release ends it.
    bool armed = false;

private:
    widgets::ListBox* list;
    Animation activeImage;
    Animation inactiveImage;
};

// The selected row of any bonus list; null when none is, or once it is destroyed.
inline Bonus* selectedBonus = nullptr;

namespace widgets {

class BonusSelector : public ListBox {
public:
    BonusSelector() = default;
    ~BonusSelector() override;

    // Appends fifteen rows to those already there.
    void refresh() override;
};

} // namespace widgets
