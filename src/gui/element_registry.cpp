/*
 * Maps the first word of a page line to the function that builds its widget, kept in a map built
 * on first call.
 */
#include "gui/element_registry.hpp"

#include "gui/widget.hpp"

#include <map>

namespace {

std::unique_ptr<Widget> makePlainWidget() {
    return std::make_unique<Widget>(0, 0, 0, 0);
}

// Built on first use, so widgets registered from other start-up code find it ready.
std::map<std::string, ElementFactory>& elements() {
    // Both built-in words make a plain widget of zero size.
    static std::map<std::string, ElementFactory> words = {{"Logic", makePlainWidget},
                                                          {"OnLoad", makePlainWidget}};
    return words;
}

} // namespace

void registerElement(const std::string& word, ElementFactory make) {
    elements()[word] = make;
}

std::unique_ptr<Widget> makeElement(const std::string& word) {
    const auto found = elements().find(word);
    // A word registered with a null factory still counts for isElementWord but makes nothing.
    if (found == elements().end() || !found->second)
        return nullptr;
    return found->second();
}

bool isElementWord(const std::string& word) {
    return elements().count(word) != 0;
}
