// The level list of the menus. Stand-in until the level list page lands: its owner (a test)
// sets which entries exist and which may be played; it answers the menu state's four calls.
#pragma once

#include <map>
#include <set>
#include <string>

// A level the list names: a datafile object, or a loose file when fromFile is set.
struct LevelRef {
    std::string path;
    bool fromFile = false;
};

namespace widgets {

class LevelSelector {
public:
    // Whether the entry offset places after the selected one exists and may be played.
    bool isLevelPlayable(int offset) const { return playableOffsets.count(offset) != 0; }

    void selectRelative(int offset) { selected += offset; }
    // The entry offset places after the selected one; an empty path when there is none.
    LevelRef levelAt(int offset) const {
        const auto found = levels.find(selected + offset);
        return found == levels.end() ? LevelRef{} : found->second;
    }
    void selectNext() { selectRelative(1); }
    void updateSelectedLevelScores() { ++scoreUpdates; }

    std::set<int> playableOffsets;
    std::map<int, LevelRef> levels;
    int selected = 0;
    int scoreUpdates = 0;
};

} // namespace widgets

// The live level list, null when the list page is not built.
inline widgets::LevelSelector* currentLevelSelector = nullptr;
