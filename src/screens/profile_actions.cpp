// The actions that create, rename, delete, save and protect player profiles, and the copy a
// page keeps to take its changes back.
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "media/color.hpp"
#include "screens/action_hand.hpp"
#include "widgets/profile_selector.hpp"

#include <allegro.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace actions {

namespace {

const std::size_t shortestName = 3;
const std::size_t longestName = 14;
const std::size_t shortestPassword = 3;
const std::size_t longestPassword = 16;

using ProfileSelector = widgets::ProfileSelector;

bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void deletePair(const std::string& path) {
    delete_file(path.c_str());
    delete_file((path + ".prefs").c_str());
}

// Where a profile of that name would live; empty when the store refuses the name or a file
// is already there (two names may differ only by blanks against underscores).
std::string freePathFor(const std::string& name) {
    const auto path = profileFilePath(name);
    if (!path || fileExists(*path) || fileExists(*path + ".prefs"))
        return std::string();
    return *path;
}

// Writes the pair at a path that held neither file; a failed write leaves nothing there.
bool saveNewPair(Profile& profile) {
    if (profile.save(profile.path))
        return true;
    deletePair(profile.path);
    return false;
}

// The name as typed without the blanks around it: "Zoe " must not make a second card that
// looks like "Zoe", nor a name of blanks a card with no name. An inner blank stays.
std::string typedProfileName(Hand& hand) {
    const std::string typed = attributeOf(hand.source, "value");
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = typed.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return typed.substr(first, typed.find_last_not_of(blanks) - first + 1);
}

// The name's length decides first; null when it is within bounds.
Widget* lengthRefusal(Hand& hand, const std::string& name, bool& refused) {
    refused = true;
    if (name.size() < shortestName)
        return hand.lookUp("onTooShort");
    if (name.size() > longestName)
        return hand.lookUp("onTooLong");
    refused = false;
    return nullptr;
}

Outcome redirectOrWarn(Hand& hand, Widget* target, const char* action) {
    if (!target) {
        gameLog << "Warning, unable to find Logic widget for " << action << " action.\n";
        return Outcome::done;
    }
    return hand.redirectTo(target);
}

// A save that failed is told by the page's "onSaveFailed", else by the fallback; never by
// the redirect that follows a save that worked.
Outcome saveFailed(Hand& hand, const char* action, Widget* fallback) {
    Widget* const target = hand.lookUp("onSaveFailed");
    if (target || fallback)
        return hand.redirectTo(target ? target : fallback);
    gameLog << "Warning, the " << action << " action could not save and has no onSaveFailed.\n";
    return Outcome::done;
}

// The copy a page keeps of the current profile and the settings, to go back to.
void keepPageCopy(GuiManager& m) {
    m.tempProfile = *currentProfile;
    m.tempSettings = settings;
}

// Puts back the copy the page took of this profile and of the settings; false when the page
// kept no copy of this very profile.
bool takeBackToPageCopy(GuiManager& m) {
    if (!m.tempProfile || !m.tempSettings || m.tempProfile->path != currentProfile->path)
        return false;
    *currentProfile = *m.tempProfile;
    settings = *m.tempSettings;
    settings.applyVolumes();
    currentProfile->applySettings();
    return true;
}

// A rename is saved at once, so the page's copy takes the new name and path along: a later
// failed save must not give the old name back.
void copyFollowsRename(GuiManager& m, const std::string& oldPath) {
    if (m.tempProfile && m.tempProfile->path == oldPath) {
        m.tempProfile->name = currentProfile->name;
        m.tempProfile->path = currentProfile->path;
    }
}

Outcome applyProfile(Hand& hand) {
    if (!currentProfile)
        return refuseWithoutProfile();
    currentProfile->applySettings();
    return hand.redirectTo(hand.lookUp("onApplyProfile"));
}

Outcome initTempProfile(Hand& hand) {
    if (!currentProfile)
        return refuseWithoutProfile();
    keepPageCopy(hand.menus);
    return hand.redirectTo(hand.lookUp("onInitTempProfile"));
}

// The same record stays current with its sign-in; only a copy of this very profile is put
// back, so another player's snapshot never overwrites it.
Outcome revertToTempProfile(Hand& hand) {
    if (profileLocked())
        return refuseWhileLocked();
    if (!currentProfile)
        return refuseWithoutProfile();
    if (!takeBackToPageCopy(hand.menus)) {
        gameLog << "Warning, there is no saved copy of this profile to go back to.\n";
        return hand.redirectTo(hand.lookUp("onRevertToTempProfile"));
    }
    const bool profileSaved = currentProfile->save(currentProfile->path);
    const bool settingsSaved = settings.save();
    ProfileSelector::reload();
    Widget* const target = hand.lookUp("onRevertToTempProfile");
    if (!profileSaved || !settingsSaved)
        return saveFailed(hand, "revertToTempProfile", target);
    return hand.redirectTo(target);
}

Outcome onNoProfiles(Hand& hand) {
    Widget* const target = hand.lookUp("onNoProfiles");
    if (ProfileSelector::profileCount() != 0)
        return Outcome::done;
    return hand.redirectTo(target);
}

Outcome createProfile(Hand& hand) {
    const std::string name = typedProfileName(hand);
    bool refused = false;
    if (Widget* target = lengthRefusal(hand, name, refused); refused)
        return redirectOrWarn(hand, target, "createProfile");
    const std::string path = ProfileSelector::hasProfileNamed(name) ? "" : freePathFor(name);
    if (path.empty())
        return redirectOrWarn(hand, hand.lookUp("onProfileExists"), "createProfile");

    Widget* const target = hand.lookUp("onCreateProfile");
    auto profile = std::make_unique<Profile>();
    profile->name = name;
    profile->path = path;
    // Written before it becomes current: a failed write leaves the current player as it was.
    if (!saveNewPair(*profile))
        return saveFailed(hand, "createProfile", hand.lookUp("onProfileExists"));
    ProfileSelector::deselectProfile();
    (void)setCurrentProfile(std::move(profile));
    ProfileSelector::reload();
    return redirectOrWarn(hand, target, "createProfile");
}

// The name changes in letter case, or not at all: both files keep their names.
Outcome renameInPlace(Hand& hand, const std::string& name) {
    Profile& p = *currentProfile;
    Widget* const target = hand.lookUp("onRenameProfile");
    const std::string oldName = p.name;
    p.name = name;
    if (!p.save(p.path)) {
        p.name = oldName;
        return saveFailed(hand, "renameProfile", hand.lookUp("onProfileExists"));
    }
    copyFollowsRename(hand.menus, p.path);
    ProfileSelector::reload();
    return redirectOrWarn(hand, target, "renameProfile");
}

// The new pair is written before the old one goes, so a failed write loses nothing.
Outcome renameProfile(Hand& hand) {
    if (profileLocked())
        return refuseWhileLocked();
    const std::string name = typedProfileName(hand);
    bool refused = false;
    if (Widget* target = lengthRefusal(hand, name, refused); refused)
        return redirectOrWarn(hand, target, "renameProfile");
    if (!currentProfile)
        return refuseWithoutProfile();
    Profile& p = *currentProfile;
    if (toLowerCopy(name) == toLowerCopy(p.name) || profileFilePath(name) == p.path)
        return renameInPlace(hand, name);
    const std::string path = ProfileSelector::hasProfileNamed(name) ? "" : freePathFor(name);
    if (path.empty())
        return redirectOrWarn(hand, hand.lookUp("onProfileExists"), "renameProfile");

    const std::string oldName = p.name;
    const std::string oldPath = p.path;
    p.name = name;
    p.path = path;
    if (!saveNewPair(p)) {
        p.name = oldName;
        p.path = oldPath;
        return saveFailed(hand, "renameProfile", hand.lookUp("onProfileExists"));
    }
    deletePair(oldPath);
    copyFollowsRename(hand.menus, oldPath);
    ProfileSelector::reload();
    Widget* const target = hand.lookUp("onRenameProfile");
    gameLog << attributeOf(hand.source, "onRenameProfile") << "\n";
    return redirectOrWarn(hand, target, "renameProfile");
}

// Without its target nothing is deleted: the page has nowhere to go afterwards.
Outcome deleteProfile(Hand& hand) {
    if (profileLocked())
        return refuseWhileLocked();
    Widget* const target = hand.lookUp("onDeleteProfile");
    if (!target)
        return Outcome::done;
    if (!currentProfile)
        return refuseWithoutProfile();
    const std::string path = currentProfile->path;
    ProfileSelector::deselectProfile();
    deletePair(path);
    (void)setCurrentProfile(nullptr);
    ProfileSelector::reload();
    return hand.redirectTo(target);
}

Outcome saveProfile(Hand& hand) {
    if (profileLocked())
        return refuseWhileLocked();
    if (!currentProfile)
        return refuseWithoutProfile();
    Widget* const target = hand.lookUp("onSaveProfile");
    GuiManager& m = hand.menus;
    if (!currentProfile->save(currentProfile->path)) {
        // What the file could not take must not wait in memory for a later save to write it.
        if (!takeBackToPageCopy(m))
            gameLog << "Warning, the page kept no copy of this profile: its unsaved changes "
                       "stay.\n";
        hand.page->refreshLiveValues();
        return saveFailed(hand, "saveProfile", nullptr);
    }
    // What is on file now is what a later failed save goes back to.
    keepPageCopy(m);
    return hand.redirectTo(target);
}

// Only in memory: the password reaches the file with the next save.
Outcome setPassword(Hand& hand) {
    if (!currentProfile)
        return Outcome::done;
    if (profileLocked())
        return refuseWhileLocked();
    Profile& p = *currentProfile;
    Widget* const usePassword = hand.page->findWidget("special", "usePassword");
    const std::string value = attributeOf(hand.source, "value");
    std::string chosen;
    if (!usePassword || attributeOf(usePassword, "checked") != "0") {
        if (value != attributeOf(hand.source, "confirm"))
            return hand.redirectTo(hand.lookUp("onMismatch"));
        if (value.size() < shortestPassword)
            return hand.redirectTo(hand.lookUp("onTooShort"));
        if (value.size() > longestPassword)
            return hand.redirectTo(hand.lookUp("onTooLong"));
        chosen = value;
    }
    if (!p.setPassword(chosen))
        return Outcome::done;
    // Whoever just chose the password is signed in with it.
    markSignedIn();
    return hand.redirectTo(hand.lookUp("onMatch"));
}

} // namespace

std::optional<Outcome> profileAction(Hand& hand) {
    static const std::pair<const char*, Outcome (*)(Hand&)> table[] = {
        {"applyProfile", applyProfile},       {"revertToTempProfile", revertToTempProfile},
        {"initTempProfile", initTempProfile}, {"onNoProfiles", onNoProfiles},
        {"createProfile", createProfile},     {"renameProfile", renameProfile},
        {"deleteProfile", deleteProfile},     {"saveProfile", saveProfile},
        {"setPassword", setPassword}};
    for (const auto& [name, run] : table)
        if (hand.action == name)
            return run(hand);
    return std::nullopt;
}

} // namespace actions
