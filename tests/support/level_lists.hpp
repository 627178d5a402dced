// Small level lists for tests of play and the menus, the first entry selected.
#pragma once

#include "widgets/level_selector.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>

// Two entries: level 1, then level 2 (open) or, for a profile without records, level 30
// (locked).
class LevelListAfterFirst : public widgets::LevelSelector {
public:
    explicit LevelListAfterFirst(bool nextOpen) {
        for (std::uint16_t id : {std::uint16_t(1), std::uint16_t(nextOpen ? 2 : 30)}) {
            auto* level = new Level(this, &localBests, "", true);
            level->settings.index = id;
            elements.push_back(level);
        }
        selectedLevel = static_cast<Level*>(elements.front());
    }
};

// Entries named after levels of the datafile, whether or not it holds them.
class NamedLevelList : public widgets::LevelSelector {
public:
    NamedLevelList(std::initializer_list<const char*> names) {
        for (const char* name : names)
            elements.push_back(new Level(this, &localBests, name, true));
        selectedLevel = static_cast<Level*>(elements.front());
    }
};
