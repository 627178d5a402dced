/*
 * Stacks entries from the top, each taking its height plus an 11-pixel gap and all shifted up by
 * scrollOffset. Pointer events go either to the scrollbar column at the right or to the entry
 * under the pointer, in coordinates relative to that entry. Every handler makes the box
 * activeListBox. draw records the origin that the pointer handlers pass to designPointer, so hit
 * tests rely on an earlier draw. The wheel scrolls only while wheelSuspended is false: presses,
 * releases and drags suspend it, and leaving the box resumes it.
 */
#include "widgets/list_box.hpp"

#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "widgets/widget_helpers.hpp"

#include <algorithm>

namespace widgets {

namespace {

// The same gap is used by contentHeight, layout, drawing and hit tests.
constexpr int gap = 11;

} // namespace

// A base entry draws nothing and consumes no event.
void ListBox::Element::draw(int, int, int, int, int, int, const Color&) {}
bool ListBox::Element::onHover(int, int) {
    return false;
}
bool ListBox::Element::onLeave() {
    return false;
}
bool ListBox::Element::onClick(int, int) {
    return false;
}
bool ListBox::Element::onRelease(int, int) {
    return false;
}
bool ListBox::Element::onTick() {
    return false;
}

// The baseline starts at the current wheel position, so earlier wheel motion does not scroll a new
// box; ownPage is whichever page is being built at construction.
ListBox::ListBox()
    : Widget(0, 0, 0, 0), wheelBaseline(mouseWheelPosition()),
      track("gui/scrollbar/", gameData, true), point("gui/scrollpoint/", gameData, true),
      arrowActive("gui/minibutton/active/", gameData, true),
      arrowInactive("gui/minibutton/inactive/", gameData, true),
      arrowHover("gui/minibutton/hover/", gameData, true), upArrow(&arrowInactive),
      downArrow(&arrowInactive), ownPage(activeGui) {
    activeListBox = this;
}

ListBox::~ListBox() {
    deleteElements();
    if (activeListBox == this)
        activeListBox = nullptr;
}

// The vector is swapped out first, so elements is already empty while the entries' destructors
// run.
void ListBox::deleteElements() {
    hovered = nullptr;
    std::vector<Element*> gone;
    gone.swap(elements);
    for (Element* e : gone)
        delete e;
}

// An out-of-range index is ignored.
void ListBox::deleteElement(std::size_t i) {
    if (i >= elements.size())
        return;
    Element* e = elements[i];
    if (hovered == e)
        hovered = nullptr;
    elements.erase(elements.begin() + std::ptrdiff_t(i));
    delete e;
}

int ListBox::contentHeight() const {
    int total = 0;
    for (const Element* e : elements)
        total += e->height;
    // Gaps fall only between entries: three entries of 75 give 225 + 22 = 247.
    if (!elements.empty())
        total += gap * int(elements.size() - 1);
    return total;
}

int ListBox::maxScroll() const {
    // Zero when everything fits; content of 247 in a box 200 high gives 47.
    return std::max(0, contentHeight() - drawRect.h);
}

void ListBox::clampScroll() {
    if (scrollOffset < 0)
        scrollOffset = 0;
    if (scrollOffset > maxScroll())
        scrollOffset = maxScroll();
}

ListBox::Element* ListBox::nextElement(Element* e) {
    const auto it = std::find(elements.begin(), elements.end(), e);
    if (it == elements.end() || it + 1 == elements.end())
        return e;
    return *(it + 1);
}

ListBox::Element* ListBox::previousElement(Element* e) {
    const auto it = std::find(elements.begin(), elements.end(), e);
    if (it == elements.end() || it == elements.begin())
        return e;
    return *(it - 1);
}

void ListBox::scrollToElement(Element* e) {
    int top = 0;
    for (const Element* each : elements) {
        if (each == e) {
            // An entry above the view takes the offset to its top, and one below brings its bottom
            // to the view's bottom. For top 172, height 75, box 200 and offset 0, max(0, 47)=47
            // and min(172, 47)=47. An entry not in the list changes nothing.
            scrollOffset = std::min(top, std::max(scrollOffset, top + e->height - drawRect.h));
            return;
        }
        top += each->height + gap;
    }
}

int ListBox::entryTop(std::size_t i) const {
    int top = drawRect.y - scrollOffset;
    for (std::size_t j = 0; j < i && j < elements.size(); ++j)
        top += elements[j]->height + gap;
    return top;
}

ListBox::Region ListBox::regionAt(int px, int py) const {
    const int x = drawRect.x;
    const int y = drawRect.y;
    const int w = drawRect.w;
    const int h = drawRect.h;
    // The arrow column runs from 24 pixels inside the right edge to 8 outside it; the up arrow
    // takes the top rows, the down arrow rows 30 to 4 above the bottom, and the track lies between
    // them.
    const bool arrowColumn = x + w - 24 <= px && px <= x + w + 8;
    if (arrowColumn && y - 2 <= py && py <= y + 24)
        return upArrowRegion;
    if (arrowColumn && y + h - 30 <= py && py <= y + h - 4)
        return downArrowRegion;
    if (x + w - 28 <= px && px <= x + w && y + 27 <= py && py <= y + h - 35)
        return trackRegion;
    return none;
}

void ListBox::scrollFromTrack(int py) {
    // A box of 75 has a track of one point: it stands at the top.
    const int span = drawRect.h - 75;
    // Maps the pointer, measured from 32 below the box top, over span pixels onto 0 to maxScroll:
    // box 275, maxScroll 400 and pointer 132 below the top give 400*100/200 = 200.
    scrollOffset = span == 0 ? 0 : maxScroll() * (py - drawRect.y - 32) / span;
    clampScroll();
}

ListBox::Element* ListBox::entryAt(int px, int py, int& ex, int& ey) const {
    int top = drawRect.y - scrollOffset;
    for (Element* e : elements) {
        // An entry owns the gap below it, and a pointer above the first entry also goes to that
        // entry, with a negative ey; past the last gap there is none.
        if (py < top + e->height + gap) {
            ex = px - drawRect.x;
            ey = py - top;
            return e;
        }
        top += e->height + gap;
    }
    return nullptr;
}

bool ListBox::hitTest(int x, int y) {
    // The scrollbar is tested at the pointer given by designPointer; entries are tested by the y
    // argument alone.
    const Point p = designPointer(drawOriginX, drawOriginY);
    if (regionAt(p.x, p.y) != none)
        return true;
    (void)x;
    int top = drawRect.y - scrollOffset;
    for (const Element* e : elements) {
        // A y that falls in a gap between entries matches no entry here.
        if (y < top + e->height)
            return true;
        top += e->height + gap;
    }
    return false;
}

void ListBox::draw(int originX, int originY, const Color& colour) {
    // Stored for the pointer handlers, which convert the pointer using this origin.
    drawOriginX = originX;
    drawOriginY = originY;
    const int x = drawRect.x;
    const int y = drawRect.y;
    const int w = drawRect.w;
    const int h = drawRect.h;
    int top = y - scrollOffset;
    for (Element* e : elements) {
        const int bottom = top + e->height;
        // Entries wholly above the box are skipped, and the loop stops after the first entry that
        // reaches past the bottom.
        if (bottom > y) {
            setClipRect(originX + x - 4, originY + y, w - 30, h);
            // Rows of a partly scrolled-off entry are skipped: an entry whose top is 30 above the
            // box is drawn from its row 30.
            const int cut = std::max(0, y - top);
            e->draw(0, cut, originX + x, originY + top + cut, w - 32,
                    std::min(e->height, y + h - top), colour);
            clearClipRect();
        }
        if (bottom > y + h)
            break;
        top = bottom + gap;
    }

    const int X = originX + x;
    const int Y = originY + y;
    const Font* font = defaultFont();
    if (Bitmap* frame = upArrow->currentFrame())
        drawSprite(frame, X + w - 30, Y - 2, colour);
    if (font)
        font->drawGlyph('<', X + w - 20, Y + 1, colour);
    if (Bitmap* frame = track.currentFrame())
        drawRotated(frame, X + w - 22, Y + 28, 1.0f, float(h - 56) / float(frame->h), 0.0f, colour);
    const int most = maxScroll();
    // The thumb travels h-73 pixels: offset 200 of 400 in a box 275 high puts it 101 below Y+20.
    const int k = most == 0 ? 0 : (h - 73) * scrollOffset / most;
    if (Bitmap* frame = point.currentFrame())
        drawSprite(frame, X + w - 30, Y + 20 + k, colour);
    if (Bitmap* frame = downArrow->currentFrame())
        drawSprite(frame, X + w - 30, Y + h - 30, colour);
    if (font)
        font->drawGlyph('>', X + w - 20, Y + h - 25, colour);
}

bool ListBox::onTick() {
    activeListBox = this;
    if (!wheelSuspended) {
        const int wheel = mouseWheelPosition();
        // A rising wheel position lowers the offset by 50 per step; the offset is clamped right
        // after.
        scrollOffset += 50 * (wheelBaseline - wheel);
        wheelBaseline = wheel;
    }
    clampScroll();
    for (Element* e : elements)
        if (e->onTick())
            return true;
    return false;
}

bool ListBox::onLeave() {
    activeListBox = this;
    upArrow = &arrowInactive;
    downArrow = &arrowInactive;
    wheelSuspended = false;
    // Cleared before the call, so the entry's onLeave runs with hovered already null.
    if (hovered) {
        Element* was = hovered;
        hovered = nullptr;
        was->onLeave();
    }
    return false;
}

bool ListBox::onClick() {
    activeListBox = this;
    const Point p = designPointer(drawOriginX, drawOriginY);
    // Pressing an arrow only shows it active, and the scroll happens on release; pressing the
    // track jumps at once and suspends the wheel.
    switch (regionAt(p.x, p.y)) {
    case upArrowRegion:
        upArrow = &arrowActive;
        return false;
    case downArrowRegion:
        downArrow = &arrowActive;
        return false;
    case trackRegion:
        wheelSuspended = true;
        scrollFromTrack(p.y);
        return false;
    case none:
        break;
    }
    int ex = 0;
    int ey = 0;
    Element* e = entryAt(p.x, p.y, ex, ey);
    return e ? e->onClick(ex, ey) : false;
}

bool ListBox::onRelease() {
    activeListBox = this;
    const Point p = designPointer(drawOriginX, drawOriginY);
    const Region region = regionAt(p.x, p.y);
    // An arrow release scrolls a third of the box height, and the offset is then clamped.
    if (region == upArrowRegion)
        scrollOffset -= drawRect.h / 3;
    else if (region == downArrowRegion)
        scrollOffset += drawRect.h / 3;
    clampScroll();
    upArrow = region == upArrowRegion ? &arrowHover : &arrowInactive;
    downArrow = region == downArrowRegion ? &arrowHover : &arrowInactive;
    // Stays suspended after a release until the pointer leaves the box.
    wheelSuspended = true;
    // A release within 28 pixels of the right edge never reaches an entry, even outside the arrow
    // and track regions.
    if (p.x >= drawRect.x + drawRect.w - 28)
        return false;
    int ex = 0;
    int ey = 0;
    Element* e = entryAt(p.x, p.y, ex, ey);
    return e ? e->onRelease(ex, ey) : false;
}

bool ListBox::onDrag() {
    activeListBox = this;
    const Point p = designPointer(drawOriginX, drawOriginY);
    const Region region = regionAt(p.x, p.y);
    upArrow = region == upArrowRegion ? &arrowHover : &arrowInactive;
    downArrow = region == downArrowRegion ? &arrowHover : &arrowInactive;
    // A drag starts the suspension and takes the baseline at the current wheel position.
    if (!wheelSuspended) {
        wheelSuspended = true;
        wheelBaseline = mouseWheelPosition();
    }
    if (region == trackRegion) {
        if (mouseButtonDown())
            scrollFromTrack(p.y);
    } else if (region == none) {
        int ex = 0;
        int ey = 0;
        if (Element* e = entryAt(p.x, p.y, ex, ey)) {
            // The previously hovered entry gets onLeave before hover moves, even when it is e
            // itself.
            if (hovered)
                hovered->onLeave();
            hovered = e;
            return e->onHover(ex, ey);
        }
    }
    // Over the scrollbar, or past the last entry, any hovered entry is left.
    if (hovered) {
        Element* was = hovered;
        hovered = nullptr;
        was->onLeave();
    }
    return false;
}

} // namespace widgets
