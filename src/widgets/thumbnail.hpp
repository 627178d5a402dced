// A small picture of one level: its background zoomed, its balls on a board of its own,
// inside a frame. Takes no pointer input.
#pragma once

#include "game/board.hpp"
#include "gui/widget.hpp"
#include "media/animation.hpp"

#include <memory>

namespace widgets {

class Thumbnail : public Widget {
public:
    Thumbnail();

    // Loads the level named by "level"; a name that finds no level shows the placeholder.
    void refresh() override;
    void draw(int originX, int originY, const Color& colour) override;

    bool refreshed = false;
    std::unique_ptr<Animation> levelImage;
    // Made with the first level found and kept for the next: a thumbnail of no level needs
    // no board, and a board is large to make.
    std::unique_ptr<CirclesBase> board;
    BoardView view{0, 0, 1.0f};
    float zoom = 1.0f;

private:
    Animation frameImage;
};

} // namespace widgets
