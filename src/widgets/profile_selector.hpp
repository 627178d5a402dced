// The profile list: one entry per profile file, with name, lock, stars and score. Selecting
// an entry makes its profile current at once; activating it queues a named page widget's
// action.
#pragma once

#include "core/profile.hpp"
#include "widgets/list_box.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace widgets {
class ProfileSelector;
}

class ProfileElement : public widgets::ListBox::Element {
public:
    ProfileElement(widgets::ProfileSelector* list, std::unique_ptr<Profile> profile);
    // An unselected entry takes its profile along; the selected one leaves it current.
    ~ProfileElement() override;

    void draw(int srcX, int srcY, int dstX, int dstY, int width, int height,
              const Color& colour) override;
    bool onRelease(int x, int y) override;
    bool onTick() override;

    // Makes the profile current (locked until signed in when protected), hands the one it
    // replaces back to its entry or deletes it when no entry holds it.
    void select();
    // Queues the activation action of the page widget named logicName.
    void activate();
    // The name as shown: cut to end in "..." until it fits the room.
    void shortenName(int room);
    bool ownsProfile() const { return owned != nullptr; }
    // The entry owns its profile again, a copy of the current one, which stays current.
    void takeProfileBack();

    Profile* profile;
    std::string logicName;
    std::uint32_t lastReleaseTime = 0;
    std::string displayName;
    bool displayNameReady = false;

private:
    friend class widgets::ProfileSelector;

    std::unique_ptr<Profile> owned;
    widgets::ProfileSelector* list;
    Animation star;
    Animation activeImage;
    Animation inactiveImage;
    Animation locked;
};

// The selected entry, whose profile is the current one; null when none is selected.
inline ProfileElement* selectedProfileElement = nullptr;
// "onProfileSelect" of the list refreshed last, copied into each new entry.
inline std::string profileSelectLogic;
// The files the entries held at the last reload.
inline std::vector<std::string> knownProfileFiles;

namespace widgets {

class ProfileSelector : public ListBox {
public:
    ProfileSelector() = default;
    ~ProfileSelector() override;

    // Adds an entry for every file of the profiles folder that loads; selects none.
    void refresh() override;

    // The list refreshed last brought in line with the files: entries whose file no longer
    // loads go, new files are added, and the current profile's entry is selected.
    static void reload();
    // No entry is selected any more; the current profile stays for the caller to replace.
    static void deselectProfile();
    // Whether an entry's profile has this name, ignoring the case of A-Z.
    static bool hasProfileNamed(const std::string& name);
    static int profileCount();

private:
    // Appends an entry when the file loads as a profile.
    void addProfileEntry(const std::string& file);
};

} // namespace widgets

// The list refreshed last; null once it is destroyed.
inline widgets::ProfileSelector* currentProfileSelector = nullptr;
