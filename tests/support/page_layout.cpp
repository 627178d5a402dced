/*
 * Reads a page file line by line into elements with hit rectangles, so tests can turn a name on a
 * page into a spot in the window. Each line that isn't blank or a comment starts with a word:
 * "Window" sets the page size, and any other word becomes an element with up to four numbers. Keys
 * after the numbers carry on to later elements, and xcol, ycol, wcol and hcol replace the numbers.
 * Spots then add the page's corner, which centres the page on the 640x480 screen.
 */
#include "support/page_layout.hpp"

#include "core/text_number.hpp"
#include "support/temp_folder.hpp"

#include <sstream>

namespace {

// A missing key leaves field as it was; numberFromText's result is dropped.
void readNumber(const AttributeMap& attributes, const char* key, int& field) {
    const auto found = attributes.find(key);
    if (found != attributes.end())
        (void)numberFromText(found->second, field);
}

} // namespace

PageLayout PageLayout::ofGamePage(const std::string& page) {
    // "gui/options" reads <source>/data/gui/options.page.
    return PageLayout(std::string(QUORBEL_SOURCE_DIR) + "/data/" + page + ".page");
}

PageLayout::PageLayout(const std::string& path) {
    std::istringstream text(readFile(path));
    AttributeMap carried;
    std::string raw;
    while (std::getline(text, raw)) {
        std::istringstream line(raw);
        std::string word;
        if (!(line >> word) || word.rfind("//", 0) == 0)
            continue;
        AttributeMap attributes;
        readAttributeList(line, attributes);
        if (word == "Window") {
            readNumber(attributes, "w", width);
            readNumber(attributes, "h", height);
            continue;
        }
        Element element;
        element.word = word;
        int* const numbers[] = {&element.x, &element.y, &element.w, &element.h};
        bool allFour = true;
        for (int* field : numbers) {
            // A line short of four numbers stops here, and its trailing keys are not added to the
            // carried ones.
            if (!(line >> *field)) {
                allFour = false;
                break;
            }
        }
        if (allFour)
            readAttributeList(line, carried);
        // Each element gets a copy of every key carried so far, including those on its own line.
        element.actions = carried;
        readNumber(attributes, "xcol", element.x);
        readNumber(attributes, "ycol", element.y);
        readNumber(attributes, "wcol", element.w);
        readNumber(attributes, "hcol", element.h);
        element.attributes = std::move(attributes);
        all.push_back(std::move(element));
    }
}

// An element's own keys are checked before its carried ones. Because carried keys repeat on later
// elements, the earliest element in line order wins.
const PageLayout::Element* PageLayout::find(const std::string& key,
                                            const std::string& value) const {
    for (const Element& element : all) {
        for (const AttributeMap* keys : {&element.attributes, &element.actions}) {
            const auto found = keys->find(key);
            if (found != keys->end() && found->second == value)
                return &element;
        }
    }
    return nullptr;
}

const PageLayout::Element* PageLayout::first(const std::string& word) const {
    for (const Element& element : all) {
        if (element.word == word)
            return &element;
    }
    return nullptr;
}

std::optional<WindowSpot> PageLayout::middleOf(const Element* element) const {
    if (!element)
        return std::nullopt;
    // Halves round down: on the default 440-wide page, x 100 and w 51 give 100 + 100 + 25 = 225.
    return WindowSpot{originX() + element->x + element->w / 2,
                      originY() + element->y + element->h / 2};
}

// Row r's middle is r·86 + 37 below the list's top, since 75/2 rounds to 37. Row 2 of a list at y
// 20 on the default page is at 100 + 20 + 172 + 37 = 329, and x is the middle of the width less
// 28.
std::optional<WindowSpot> PageLayout::listRow(const std::string& word, int row) const {
    const Element* list = first(word);
    if (!list)
        return std::nullopt;
    // Clear of the scroll bar's column at the right.
    return WindowSpot{originX() + list->x + (list->w - 28) / 2,
                      originY() + list->y + row * (75 + 11) + 75 / 2};
}
