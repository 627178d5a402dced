// The level list of the menus. Stand-in until the level list page lands: it answers whether
// the entries after the selected one may be played as its owner (a test) sets.
#pragma once

#include <set>

namespace widgets {

class LevelSelector {
public:
    // Whether the entry offset places after the selected one exists and may be played.
    bool isLevelPlayable(int offset) const { return playableOffsets.count(offset) != 0; }

    std::set<int> playableOffsets;
};

} // namespace widgets

// The live level list, null when the list page is not built.
inline widgets::LevelSelector* currentLevelSelector = nullptr;
