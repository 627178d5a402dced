// The scrollable list of the menus: entries stacked from the top with 11-pixel gaps, and a
// scrollbar column of an up arrow, a track and a down arrow at the right edge.
#pragma once

#include "gui/widget.hpp"
#include "media/animation.hpp"

#include <vector>

class Gui;

namespace widgets {

class ListBox : public Widget {
public:
    // An entry; what it shows and how it is chosen is the derived list's. Pointer positions
    // are relative to the entry's top-left corner.
    class Element {
    public:
        virtual ~Element() = default;
        // srcY rows of the entry lie above the box; (dstX, dstY) is its first visible row;
        // height is cut at the box's bottom, counted from the entry's top.
        virtual void draw(int srcX, int srcY, int dstX, int dstY, int width, int height,
                          const Color& colour);
        virtual bool onHover(int x, int y);
        virtual bool onLeave();
        virtual bool onClick(int x, int y);
        virtual bool onRelease(int x, int y);
        virtual bool onTick();

        int height = 0;
    };

    // Becomes activeListBox, and belongs to the page being built (activeGui).
    ListBox();
    ~ListBox() override;

    bool onDrag() override;
    bool onLeave() override;
    bool onClick() override;
    bool onRelease() override;
    bool onTick() override;
    bool hitTest(int x, int y) override;
    void draw(int originX, int originY, const Color& colour) override;

    int contentHeight() const;
    int maxScroll() const;
    void clampScroll();
    // The neighbour of e; e itself at the ends or when it is not in the list.
    Element* nextElement(Element* e);
    Element* previousElement(Element* e);
    // Scrolls the least that shows e whole; the offset is not clamped.
    void scrollToElement(Element* e);
    // The top of entry i in page coordinates, as laid out at the current offset.
    int entryTop(std::size_t i) const;
    // The page the list was built on: entries scroll, look up and queue there.
    Gui* page() const { return ownPage; }

    std::vector<Element*> elements;
    Element* hovered = nullptr;
    int scrollOffset = 0;
    int drawOriginX = 0;
    int drawOriginY = 0;
    int wheelBaseline = 0;
    bool wheelSuspended = false;

protected:
    // Deletes every entry; the hovered one is forgotten first.
    void deleteElements();
    // Deletes entry i and closes the gap.
    void deleteElement(std::size_t i);

private:
    enum Region { none, upArrowRegion, downArrowRegion, trackRegion };
    Region regionAt(int px, int py) const;
    void scrollFromTrack(int py);
    // The entry whose row or gap reaches below py, and the pointer relative to it.
    Element* entryAt(int px, int py, int& ex, int& ey) const;

    Animation track;
    Animation point;
    Animation arrowActive;
    Animation arrowInactive;
    Animation arrowHover;
    Animation* upArrow;
    Animation* downArrow;
    Gui* ownPage;
};

} // namespace widgets

// The list box that last started one of its handlers, or was built last; null when none
// lives.
inline widgets::ListBox* activeListBox = nullptr;
