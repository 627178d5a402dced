// The level list: one entry per line of a level set, with its slice, label, stars, the
// machine's best badge and a veil while locked. Selecting fills the page's score texts,
// thumbnail and play button; a double click or ENTER queues the list's play action.
#pragma once

#include "core/profile.hpp"
#include "game/level_settings.hpp"
#include "widgets/list_box.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The highest score of a level over every profile file of the machine.
struct LocalBest {
    int best = 0;
    std::uint16_t levelId = 0;
};

// The level to play: a datafile object, or a file on disk.
struct LevelRef {
    std::string path;
    bool fromFile = false;
};

namespace widgets {
class LevelSelector;
}

class Level : public widgets::ListBox::Element {
public:
    // Reads the level's header; a missing level keeps the defaults (id 0). Appends its id to
    // the list's bests.
    Level(widgets::LevelSelector* list, std::vector<LocalBest>* owner, const std::string& name,
          bool inDatafile);
    ~Level() override;

    void draw(int srcX, int srcY, int dstX, int dstY, int width, int height,
              const Color& colour) override;
    bool onRelease(int x, int y) override;
    bool onTick() override;

    // The first two levels of each set of sixty are open; winning a level opens the next
    // two. Without a current profile only the open ones are.
    bool isPlayable() const {
        const std::uint16_t id = settings.index;
        if (id <= 2 || id == 61 || id == 62 || id == 121 || id == 122)
            return true;
        return currentProfile && (currentProfile->hasLevel(std::uint16_t(id - 1)) ||
                                  currentProfile->hasLevel(std::uint16_t(id - 2)));
    }
    // Refused (false) when locked; otherwise fills the page's widgets and scrolls to it.
    bool select();
    // Queues the list's play action with the launch widget naming this level.
    void launch();
    // "Level W-S": the set of sixty is not shown.
    std::string label() const;

    LevelSettings settings;
    std::string path;
    bool fromFile = false;
    std::uint32_t lastReleaseTime = 0;
    std::vector<LocalBest>* localBests;
    bool scoresChecked = false;
    bool isLocalBest = false;

    // Badge and best from the current profile's score.
    void compareScores();

private:
    LocalBest* bestOf(std::uint16_t id);

    widgets::LevelSelector* list;
    Animation litStar;
    Animation dimStar;
    Animation activeImage;
    Animation inactiveImage;
    Animation badge;
    std::unique_ptr<Animation> slice;
};

// The selected entry across all lists; null when none.
inline Level* selectedLevel = nullptr;

namespace widgets {

class LevelSelector : public ListBox {
public:
    // Becomes currentLevelSelector.
    LevelSelector();
    ~LevelSelector() override;

    // Rebuilds the entries from the "levelset" object, gathers the machine's bests and
    // selects the last level the current profile has reached.
    void refresh() override;

    // The entry offset places from the selected one; empty when none is selected or the
    // place is outside the list.
    LevelRef levelAt(int offset) const {
        const Level* level = levelOffset(offset);
        return level ? LevelRef{level->path, level->fromFile} : LevelRef{};
    }
    bool isLevelPlayable(int offset) const {
        const Level* level = levelOffset(offset);
        return level && level->isPlayable();
    }
    // Tries each entry on the way; a locked one refuses and the walk goes on.
    void selectRelative(int offset);
    void selectNext();
    // After play: the badges and bests of the live list's entries (a win has already moved
    // the selection past the level played), and the page's score texts of the selected one.
    static void updateSelectedLevelScores();

    std::vector<LocalBest> localBests;

private:
    const Level* levelOffset(int offset) const {
        if (!selectedLevel)
            return nullptr;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i] != selectedLevel)
                continue;
            const long place = long(i) + offset;
            if (place < 0 || place >= long(elements.size()))
                return nullptr;
            return static_cast<const Level*>(elements[std::size_t(place)]);
        }
        return nullptr;
    }
};

} // namespace widgets

// The live level list, null when the list page is not built.
inline widgets::LevelSelector* currentLevelSelector = nullptr;
// The action a launched entry queues; a list's "play" replaces it.
inline std::string levelPlayAction = "play";
// The source of every launch: "level", "helpAction", "guiname" and maybe "fromFile".
Widget& levelLaunchWidget();
// Profile-folder listing callback: raises each best to the file's score of its level.
int collectLocalBests(const char* file, int attributes, void* bests);
