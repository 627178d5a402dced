/*
 * Shows a preview of one level. refresh loads the level named by "level" from the game data into a
 * reusable board, computes a zoom that fits the level's occupied area into drawRect, and loads the
 * level's background animation. draw calls refresh once, on first use. It then draws the frame and
 * either a placeholder fill or the zoomed background with the board drawn through view.
 */
#include "widgets/thumbnail.hpp"

#include "core/log_channel.hpp"
#include "core/text_number.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace widgets {

Thumbnail::Thumbnail()
    : Widget(0, 0, 0, 0), frameImage("GUI/LEVEL/THUMBNAIL/BG/", gameData, true) {}

void Thumbnail::refresh() {
    // Cleared first, so a failed load leaves the placeholder rather than the previous level.
    levelImage.reset();
    hitRect.y = 0;
    hitRect.h = 0;
    // "fromFile" makes no difference: the datafile is asked either way.
    const std::string name = attributes["level"];
    const std::optional<std::string_view> level = gameData.bytes(name);
    if (level) {
        if (!board)
            board = std::make_unique<CirclesBase>();
        std::istringstream in{std::string(*level)};
        board->loadLevel(in);
    }
    // Set even when loading fails, so draw does not retry on every frame.
    refreshed = true;
    if (!level || !board->hasColorBall()) {
        if (!name.empty())
            gameLog << "Thumbnail for '" << name
                    << "' appears to be invalid (possibly the file does not exist?)\n";
        return;
    }
    const float across = float(drawRect.w) / float(board->occupiedWidth());
    const float down = float(drawRect.h) / float(board->occupiedHeight());
    // Uses the smaller ratio with a margin: a 160x120 rect and a 320x200 occupied level give
    // min(0.5, 0.6) / 1.125, about 0.44.
    zoom = std::min(across, down) / 1.125f;
    levelImage = std::make_unique<Animation>(board->settings.background, gameData, true);
}

void Thumbnail::draw(int originX, int originY, const Color& colour) {
    if (!refreshed)
        refresh();
    const int x = originX + drawRect.x;
    const int y = originY + drawRect.y;
    const int w = drawRect.w;
    const int h = drawRect.h;
    const bool withBackground = attributes.count("disableBg") == 0;
    if (withBackground)
        if (Bitmap* frame = frameImage.currentFrame())
            drawSprite(frame, x - 2, y - 2, colour);
    if (!levelImage) {
        fillRect(x, y, w, h, Color(0.6f, 0.6f, 0.75f, 0.8f));
        return;
    }
    if (withBackground)
        drawAnimationZoomed(*levelImage, x, y, w, h, zoom, colour);
    view.scale = 0.9f * zoom;
    // The view is placed r zoomed pixels left of and above the rect's centre, plus 5 more pixels
    // up.
    const int r = int(16 * zoom);
    view.x = x + w / 2 - r;
    view.y = y + h / 2 - r - 5;
    const auto rotation = attributes.find("rotation");
    // "rotation" is read on every draw straight into the board.
    if (rotation != attributes.end())
        (void)numberFromText(rotation->second, board->rotation);
    view.draw(*board, colour);
}

} // namespace widgets
