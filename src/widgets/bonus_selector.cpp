/*
 * Rows of a bonus list share one selection through the global selectedBonus. A release on a row,
 * or UP and DOWN on the selected row, selects a row and scrolls the list to it, and each row draws
 * its active picture only while it is the selection. A destroyed row clears the global if it held
 * it. BonusSelector owns the rows, adding fifteen per refresh and freeing them through
 * deleteElements when destroyed.
 */
#include "widgets/bonus_selector.hpp"

#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "widgets/widget_helpers.hpp"

Bonus::Bonus(widgets::ListBox* list)
    : list(list), activeImage("GUI/BONUS/ACTIVE/", gameData, true),
      inactiveImage("GUI/BONUS/INACTIVE/", gameData, true) {
    height = 75;
}

Bonus::~Bonus() {
    if (selectedBonus == this)
        selectedBonus = nullptr;
}

void Bonus::select() {
    if (selectedBonus == this)
        return;
    selectedBonus = this;
    if (list)
        list->scrollToElement(this);
}

void Bonus::draw(int srcX, int srcY, int dstX, int dstY, int, int, const Color& colour) {
    Bitmap* activeFrame = activeImage.currentFrame();
    Bitmap* inactiveFrame = inactiveImage.currentFrame();
    if (!activeFrame || !inactiveFrame)
        return;
    // The picture's frame reaches four pixels past the row on the left and top.
    drawSprite(selectedBonus == this ? activeFrame : inactiveFrame, dstX - srcX - 4,
               dstY - srcY - 4, colour);
}

bool Bonus::onLeave() {
    armed = false;
    return false;
}

bool Bonus::onRelease(int, int) {
    const std::uint32_t now = widgets::frameMillis();
    // The accept sound needs an armed row and a short enough gap since the recorded release;
    // otherwise this release is recorded and arms the row.
    if (armed && widgets::isDoubleClick(lastReleaseTime, now)) {
        widgets::playMenuSound("ui::accept");
        armed = false;
    } else {
        lastReleaseTime = now;
        armed = true;
    }
    select();
    widgets::clearKeys();
    return false;
}

bool Bonus::onTick() {
    int key = 0;
    if (selectedBonus != this || !widgets::takeKey(key) || !list)
        return false;
    // Every other key is swallowed: the selected row takes what waits before the page does.
    widgets::ListBox::Element* neighbour = this;
    if (widgets::scancodeOf(key) == widgets::keyUp)
        neighbour = list->previousElement(this);
    else if (widgets::scancodeOf(key) == widgets::keyDown)
        neighbour = list->nextElement(this);
    if (neighbour != this)
        static_cast<Bonus*>(neighbour)->select();
    return false;
}

namespace widgets {

BonusSelector::~BonusSelector() {
    deleteElements();
}

void BonusSelector::refresh() {
    for (int i = 0; i < 15; ++i)
        elements.push_back(new Bonus(this));
}

} // namespace widgets
