// The menus' push buttons: a three-piece button with a centred label, which play also uses
// for its dialogs, and a one-image mini button.
#pragma once

#include "gui/widget.hpp"
#include "media/animation.hpp"

namespace widgets {

class Button : public Widget {
public:
    enum Look { inactive, active, hover };

    // The draw and hit rectangle is (x, y, w, 64).
    Button(int x = 0, int y = 0, int w = 0);

    bool onHover() override;
    bool onLeave() override;
    bool onClick() override;
    bool onRelease() override;
    void draw(int originX, int originY, const Color& colour) override;
    // Shrinks the hit rectangle to the button's visible body; each call shrinks it again.
    void refresh() override;

    // "special"="disabled"; else a present "requireAttribute" naming an empty attribute;
    // else "require"="curProfile" without a current profile.
    bool isDisabled();
    Look look() const { return shown; }

private:
    void show(Look look);

    // INACTIVE, ACTIVE, HOVER; each left, centre, right.
    Animation pieces[3][3];
    Look shown = inactive;
};

class MiniButton : public Widget {
public:
    enum Look { inactive, active, hover };

    MiniButton();

    bool onHover() override;
    bool onLeave() override;
    bool onClick() override;
    bool onRelease() override;
    void draw(int originX, int originY, const Color& colour) override;
    void refresh() override;

    Look look() const { return shown; }

private:
    Animation images[3];
    Look shown = inactive;
};

} // namespace widgets
