// Where a page's elements show in the game's 640x480 window, read from the page's own text
// with the game's attribute reader: the tests click what the page names, wherever it moves.
#pragma once

#include "core/attribute_list.hpp"
#include "support/player_hands.hpp"

#include <optional>
#include <string>
#include <vector>

class PageLayout {
public:
    // The page text at path; an unreadable file gives a page without elements.
    explicit PageLayout(const std::string& path);
    // One of the game's own pages by its datafile name ("gui/options"), from its source.
    static PageLayout ofGamePage(const std::string& page);

    struct Element {
        std::string word;
        AttributeMap attributes;
        // The keys after the four numbers, carried on from the lines before as the game does.
        AttributeMap actions;
        // The hit rectangle on the page, as the page gives it (xcol to hcol replace it).
        int x = 0, y = 0, w = 0, h = 0;
    };

    const std::vector<Element>& elements() const { return all; }
    // The first element, in line order, whose key (its own or a carried action key) is
    // value; null when none.
    const Element* find(const std::string& key, const std::string& value) const;
    // The first element of that word ("LevelSelector"); null when none.
    const Element* first(const std::string& word) const;

    // The middle of the element in the window; nothing for no element.
    std::optional<WindowSpot> middleOf(const Element* element) const;
    std::optional<WindowSpot> middleOf(const std::string& key, const std::string& value) const {
        return middleOf(find(key, value));
    }
    // The element's face in the window, 8 pixels in from its edges: clear of the rounded
    // corners that the moving background shows through.
    WindowBox faceOf(const Element& element) const {
        const int inset = 8;
        return {originX() + element.x + inset, originY() + element.y + inset, element.w - 2 * inset,
                element.h - 2 * inset};
    }
    // The middle of the list's row (from 0), its rows 75 high with 11 between, unscrolled.
    std::optional<WindowSpot> listRow(const std::string& word, int row) const;

    // The page's corner in the window: pages rest in the middle of the 640x480 design screen.
    int originX() const { return (640 - width) / 2; }
    int originY() const { return (480 - height) / 2; }

private:
    std::vector<Element> all;
    int width = 440;
    int height = 280;
};
