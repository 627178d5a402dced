// The words a page line may begin with, each making its widget. The page machinery knows only
// "Logic" and "OnLoad"; the widget library adds its words when the program starts.
#pragma once

#include <memory>
#include <string>

class Widget;

using ElementFactory = std::unique_ptr<Widget> (*)();

// A later registration of the same word replaces the earlier one.
void registerElement(const std::string& word, ElementFactory make);
// A new widget for the word, or null when no element has that word.
std::unique_ptr<Widget> makeElement(const std::string& word);
bool isElementWord(const std::string& word);
