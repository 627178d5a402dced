// The menus' on/off switch: a mini button box with a mark that follows "checked".
#pragma once

#include "gui/widget.hpp"
#include "media/animation.hpp"

namespace widgets {

class CheckBox : public Widget {
public:
    CheckBox();

    bool onHover() override;
    bool onLeave() override;
    bool onClick() override;
    bool onRelease() override;
    void draw(int originX, int originY, const Color& colour) override;
    void refresh() override;

    // Checking a box of a radio group unchecks the whole group first, itself included.
    void setChecked(bool on);
    bool isChecked() { return attributes["checked"] != "0"; }

    Animation inactiveBox;
    Animation activeBox;
    Animation hoverBox;
    Animation markOn;
    Animation markOff;
    Animation* box;
};

} // namespace widgets
