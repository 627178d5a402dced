// The action interpreter of the menus: the guards of the widget that queued an action, the
// redirects between widgets, and the actions named by the pages.
#include "core/file_reading.hpp"
#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "core/text_number.hpp"
#include "gui/smart_parse.hpp"
#include "game/level_settings.hpp"
#include "media/data_file.hpp"
#include "media/sound.hpp"
#include "screens/action_hand.hpp"
#include "screens/end_screen.hpp"
#include "screens/gui_manager.hpp"
#include "widgets/level_selector.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace actions {

// An attribute that is present with an empty value reads the same as a missing one. hasAttribute
// tells them apart, and activateLogics and the fromFile checks rely on that.
std::string attributeOf(const Widget* widget, const std::string& key) {
    if (!widget)
        return std::string();
    const auto it = widget->attributes.find(key);
    return it == widget->attributes.end() ? std::string() : it->second;
}

// The null check comes first, so a null source simply has no attributes.
bool hasAttribute(const Widget* widget, const std::string& key) {
    return widget && widget->attributes.count(key) != 0;
}

// Having no profile at all does not count as locked, so callers that need a player also test
// currentProfile on their own.
bool profileLocked() {
    return currentProfile && !profileUnlocked();
}

// Always returns done, so a caller can return its result directly, as setPreference does.
Outcome refuseWhileLocked() {
    gameLog << "Warning, action was canceled because the profile is not signed in.\n";
    return Outcome::done;
}

Outcome refuseWithoutProfile() {
    gameLog << "Warning, action was canceled because curProfile was required and not present.\n";
    return Outcome::done;
}

// The raise waits for a player signed in as themselves; the screen shows either way.
Outcome winGame(Hand&) {
    std::string announcement;
    // A locked player still gets the end screen, with an empty announcement and no difficulty
    // raise.
    if (profileLocked())
        refuseWhileLocked();
    else if (currentProfile)
        announcement = raiseDifficulty(*currentProfile);
    // currentProfile.get() is null when no profile is current.
    EndScreen(announcement, currentProfile.get()).run();
    return Outcome::done;
}

} // namespace actions

namespace {

using namespace actions;

// A page whose widgets send actions round in a circle must not hang the menus.
const int maxRedirects = 64;
// The rest of a long queue waits for the next tick.
const int maxActionsPerPass = 1000;

// goOn runs the action, drop ends the action in hand, and redirect runs the guards again on the
// hand's new action and source.
enum class Guarded { goOn, drop, redirect };

// The password is checked once per action in hand: the hash is slow on purpose.
Guarded applyGuards(Hand& hand) {
    Widget* const source = hand.source;
    if (!source)
        return Guarded::goOn;
    // The password is checked before the disabled and curProfile tests. A correct password on a
    // disabled widget still signs the player in and queues onAccept before the action is dropped.
    const bool wantsPassword = attributeOf(source, "require") == "password";
    bool passwordPassed = false;
    if (wantsPassword) {
        if (!currentProfile) {
            gameLog << "Warning, action was canceled because a password was required and no "
                       "profile is present.\n";
        } else {
            passwordPassed = currentProfile->checkPassword(attributeOf(source, "value"));
            if (passwordPassed) {
                markSignedIn();
                // Queued rather than run, so onAccept's action runs later in this same pass, after
                // whatever is already in the queue.
                hand.queue(hand.find(attributeOf(source, "onAccept")));
            }
        }
    }
    if (attributeOf(source, "special") == "disabled")
        return Guarded::drop;
    if (attributeOf(source, "require") == "curProfile" && !currentProfile) {
        refuseWithoutProfile();
        return Guarded::drop;
    }
    if (wantsPassword && !passwordPassed) {
        if (!currentProfile)
            return Guarded::drop;
        // With no onFail widget, redirectTo returns done and the action is dropped.
        return hand.redirectTo(hand.find(attributeOf(source, "onFail"))) == Outcome::redirect
                   ? Guarded::redirect
                   : Guarded::drop;
    }
    // requireAttribute names another attribute of the same widget. For example,
    // requireAttribute="value" with value="" or no value drops the action.
    if (hasAttribute(source, "requireAttribute") &&
        attributeOf(source, attributeOf(source, "requireAttribute")).empty())
        return Guarded::drop;
    return Guarded::goOn;
}

// Leading blanks, an optional sign and digits; anything else counts as 0. Bounded so a
// page cannot ask for a silly number of pages.
int pageCount(const std::string& text) {
    long value = 0;
    if (!numberFromText(text, value))
        return 0;
    // For example, "5000" gives 1000 and "-7" gives -7.
    return int(std::clamp(value, -1000L, 1000L));
}

Outcome goBack(Hand& hand, bool restart) {
    GuiManager& m = hand.menus;
    // Restart uses a count of 2, which drops one page below the top. A count of 0 or 1 drops none.
    const int count = restart ? 2 : pageCount(attributeOf(hand.source, "prevcount"));
    // Read before any page goes: the source may belong to a page taken off below.
    const bool forward = restart || attributeOf(hand.source, "dir") == "backwards";
    const bool wasOverlay = hand.pageWasOverlay();
    if (count < 0) {
        // A negative count trims the stack down to -count + 1 pages. For example, -1 leaves two.
        while (m.pages.size() > std::size_t(-count) + 1)
            m.dropPageBelowTop();
    } else {
        for (int i = 1; i < count && m.pages.size() >= 2; ++i)
            m.dropPageBelowTop();
    }
    // Going back from the last page ends the menus.
    if (m.pages.size() <= 1)
        m.quitting = true;
    if (forward)
        m.showForward(nullptr);
    else
        m.showBackward(nullptr);
    // endPass when the source page was the overlay, because the switch may have removed it and its
    // queue.
    return wasOverlay ? Outcome::endPass : Outcome::done;
}

Outcome load(Hand& hand) {
    GuiManager& m = hand.menus;
    // The rest of this page's queue is thrown away before the page is left.
    hand.page->clearActions();
    auto page = std::make_unique<Gui>(attributeOf(hand.source, "guiname"), &gameData, m.variables);
    const Gui* const loaded = page.get();
    // Read before the switch: closing an overlay takes the source with it.
    const bool replaces = attributeOf(hand.source, "replace") == "1";
    const bool wasOverlay = hand.pageWasOverlay();
    if (attributeOf(hand.source, "dir") == "backwards")
        m.showBackward(std::move(page));
    else
        m.showForward(std::move(page));
    // A page shown in place of this one (a sign-in done): Back skips it.
    if (replaces && !m.pages.empty() && m.pages.back().get() == loaded)
        m.dropBelowOnArrival = true;
    // Cleared only after the new page has been built from them, so the variables feed exactly one
    // page.
    m.variables.clear();
    return wasOverlay ? Outcome::endPass : Outcome::done;
}

Outcome quit(Hand& hand) {
    const bool wasOverlay = hand.pageWasOverlay();
    hand.menus.quitting = true;
    hand.menus.showBackward(nullptr);
    return wasOverlay ? Outcome::endPass : Outcome::done;
}

Outcome activateLogics(Hand& hand) {
    // Reads logic0, logic1 and so on up to the first missing index. A gap stops the walk: with
    // logic0 and logic2, only logic0 is queued.
    for (int n = 0;; ++n) {
        const std::string key = "logic" + std::to_string(n);
        if (!hasAttribute(hand.source, key))
            return Outcome::done;
        const std::string name = attributeOf(hand.source, key);
        Widget* const target = hand.find(name);
        if (target)
            hand.queue(target);
        else
            gameLog << "Warning: widget " << name << " not found for " << key << ".\n";
    }
}

Outcome runLogic(Hand& hand) {
    Widget* const target = hand.find(attributeOf(hand.source, "logic"));
    if (!target) {
        gameLog << "Warning, unable to find Logic widget for runLogic action.\n";
        return Outcome::done;
    }
    // Unlike queue, a redirect runs the target's activationAction at once, in this same hand.
    return hand.redirectTo(target);
}

Outcome checkOnRelease(Hand& hand) {
    // Without the release flag set, nothing happens.
    if (!checkReleaseFlag())
        return Outcome::done;
    return hand.redirectTo(hand.find(attributeOf(hand.source, "checkOnReleaseLogic")));
}

// A check box's flag: only "0" clears it.
bool checkedFlag(const Widget* source) {
    // A missing attribute reads as "" and so counts as checked.
    return attributeOf(source, "checked") != "0";
}

// The option pages: each changes one field of the current profile (the full-screen choice
// lives in settings) and writes no file.
Outcome setPreference(Hand& hand) {
    const std::string& a = hand.action;
    // A locked profile refuses every preference, toggleQuickHelp included.
    if (profileLocked())
        return refuseWhileLocked();
    if (a == "toggleQuickHelp") {
        // Quick help is flipped rather than read from the check box, and only this branch logs a
        // missing profile. The others return silently at the next check.
        if (currentProfile)
            currentProfile->showQuickHelp = !currentProfile->showQuickHelp;
        else
            errorLog << "No profile loaded for event toggleQuickHelp!\n";
        return Outcome::done;
    }
    if (!currentProfile)
        return Outcome::done;
    Profile& p = *currentProfile;
    const bool flag = checkedFlag(hand.source);
    if (a == "toggleMute") {
        p.mute = flag;
    } else if (a == "toggleParticles") {
        p.particleEffects = flag;
    } else if (a == "toggleSwapButtons") {
        p.swapButtons = flag;
    } else if (a == "toggleHideHelp") {
        p.hideHelp = flag;
    } else if (a == "toggleFullscreen") {
        // Writes settings, yet still needs a current profile to get here.
        settings.fullscreen = flag;
    } else if (a == "setMusicVolume" || a == "setSfxVolume") {
        float& volume = a == "setMusicVolume" ? p.musicVolume : p.sfxVolume;
        (void)numberFromText(attributeOf(hand.source, "value"), volume);
        // Applied after a volume change only; the other fields take no apply call here.
        p.applySettings();
    } else if (a == "setDifficulty") {
        p.setVariable("profile::difficulty", attributeOf(hand.source, "difficulty"));
    }
    return Outcome::done;
}

// The first levels of each set are always open; any other needs one of the two before it.
bool mayPlay(int index) {
    // For example, index 5 is open when the profile has level 4 or level 3. Indices 0, 1, 2, 61,
    // 62, 121 and 122 are always open.
    if (index < 3 || index == 61 || index == 62 || index == 121 || index == 122)
        return true;
    if (!currentProfile)
        return false;
    // index is at least 3 here, so both index - 1 and index - 2 are at least 1 before the cast.
    return currentProfile->hasLevel(std::uint16_t(index - 1)) ||
           currentProfile->hasLevel(std::uint16_t(index - 2));
}

// Reads the header of levelName; a level that does not exist is never playable.
bool chosenLevelPlayable(GuiManager& m) {
    LevelSettings header;
    // levelFromFile picks a file on disk, otherwise an entry in gameData. The existence test keeps
    // the header readers from a missing source.
    if (m.levelFromFile) {
        if (!isReadableFile(m.levelName)) {
            gameLog << "Warning, the level file " << m.levelName << " does not exist.\n";
            return false;
        }
        readLevelSettingsFromFile(header, m.levelName);
    } else {
        if (!gameData.find(m.levelName)) {
            gameLog << "Warning, the level " << m.levelName << " does not exist.\n";
            return false;
        }
        readLevelSettingsFromDataFile(header, m.levelName, gameData);
    }
    return mayPlay(header.index);
}

void startGame(GuiManager& m) {
    // Only sets the manager's flags and the incoming frame. The game itself starts later, once the
    // slide-out is done.
    m.incomingFrame = *GuiManager::frameAbove;
    m.slidingOut = true;
    m.slideDirection = SLIDE_FROM_ABOVE;
    m.startGame = true;
}

Outcome unableToPlay(Hand& hand) {
    // Falls back to done when the source names no onUnableToPlay widget.
    return hand.redirectTo(hand.find(attributeOf(hand.source, "onUnableToPlay")));
}

Outcome play(Hand& hand) {
    GuiManager& m = hand.menus;
    if (profileLocked()) {
        refuseWhileLocked();
        return unableToPlay(hand);
    }
    // Written before the check, so levelName and levelFromFile keep the refused level after a
    // failure.
    m.levelName = attributeOf(hand.source, "level");
    m.levelFromFile = hasAttribute(hand.source, "fromFile");
    if (!chosenLevelPlayable(m))
        return unableToPlay(hand);
    startGame(m);
    return Outcome::done;
}

Outcome displayHelpAndPlay(Hand& hand) {
    // Help is skipped when there is no profile, quick help is off or the profile is locked. In the
    // locked case play then refuses.
    if (!currentProfile || !currentProfile->showQuickHelp || profileLocked())
        return play(hand);
    GuiManager& m = hand.menus;
    m.variables["levelToLoad"] = attributeOf(hand.source, "level");
    if (hasAttribute(hand.source, "fromFile"))
        m.variables["loadFromFile"];
    else
        m.variables.erase("loadFromFile");
    // Redirected with the same source, so the help action sees the level attributes.
    hand.action = attributeOf(hand.source, "helpAction");
    return Outcome::redirect;
}

Outcome playV2(Hand& hand) {
    GuiManager& m = hand.menus;
    const auto level = m.variables.find("level");
    // A missing variable, or one still holding the literal text "levelToLoad", sends the player
    // back a page instead.
    if (level == m.variables.end() || level->second == "levelToLoad") {
        hand.action = "previous";
        return Outcome::redirect;
    }
    if (profileLocked()) {
        refuseWhileLocked();
        return unableToPlay(hand);
    }
    m.levelName = level->second;
    m.levelFromFile = m.variables.count("fromFile") != 0;
    // Erased before the check, so a refused attempt still uses up the chosen level.
    m.variables.erase(level);
    if (!chosenLevelPlayable(m))
        return unableToPlay(hand);
    bool endPass = false;
    if (m.instantScreen) {
        // Read before the overlay is deleted, since deleting it takes the source's page away.
        endPass = hand.pageWasOverlay();
        std::unique_ptr<Gui> overlay = std::move(m.instantScreen);
        m.deletePage(std::move(overlay));
    }
    // The top page becomes the active one again, or none on an empty stack.
    activeGui = m.pages.empty() ? nullptr : m.pages.back().get();
    startGame(m);
    return endPass ? Outcome::endPass : Outcome::done;
}

Outcome editor(Hand& hand) {
    gameLog << "Going to editor!\n";
    const bool wasOverlay = hand.pageWasOverlay();
    // Slides out with no new page. startEditor is picked up later, not here.
    hand.menus.showForward(nullptr);
    hand.menus.startEditor = true;
    return wasOverlay ? Outcome::endPass : Outcome::done;
}

Outcome loginLoad(Hand& hand) {
    GuiManager& m = hand.menus;
    // Without a password-protected profile this is a plain load, run with the same source.
    if (!currentProfile || !currentProfile->hasPassword()) {
        hand.action = "load";
        return Outcome::redirect;
    }
    auto page =
        std::make_unique<Gui>(attributeOf(hand.source, "loginPage"), &gameData, m.variables);
    // Cleared only after the login page has been built from them.
    m.variables.clear();
    Widget* const enter = page->findWidget("special", "enter");
    if (enter) {
        // The login page's enter widget is given the destination page, so a successful sign-in
        // loads it.
        enter->attributes["guiname"] = attributeOf(hand.source, "guiname");
    } else {
        gameLog << "Warning, unable to find a widget in page \""
                << attributeOf(hand.source, "loginPage")
                << "\" with special=enter to set redirect for after login\n";
    }
    const bool wasOverlay = hand.pageWasOverlay();
    if (attributeOf(hand.source, "dir") == "backwards")
        m.showBackward(std::move(page));
    else
        m.showForward(std::move(page));
    return wasOverlay ? Outcome::endPass : Outcome::done;
}

// The live level list shows another set; a source that spells the attribute otherwise gives
// it an empty one.
Outcome setLevelSet(Hand& hand) {
    // Does nothing when no level list is live.
    if (widgets::LevelSelector* list = currentLevelSelector) {
        list->attributes["levelset"] = attributeOf(hand.source, "levelSet");
        list->refresh();
    }
    return Outcome::done;
}

// Names are matched whole and case-sensitively; one no branch knows is logged and dropped.
Outcome dispatch(Hand& hand) {
    const std::string& a = hand.action;
    if (a == "runLogic")
        return runLogic(hand);
    if (a == "displayHelpAndPlay")
        return displayHelpAndPlay(hand);
    if (a == "play")
        return play(hand);
    if (a == "play_v2")
        return playV2(hand);
    if (a == "editor")
        return editor(hand);
    if (a == "loginLoad")
        return loginLoad(hand);
    if (a == "load")
        return load(hand);
    if (a == "previous")
        return goBack(hand, false);
    if (a == "restart")
        return goBack(hand, true);
    if (a == "quit")
        return quit(hand);
    // profileAction is asked only after the navigation names, so a name matched above never
    // reaches it.
    if (const std::optional<Outcome> outcome = profileAction(hand))
        return *outcome;
    if (a == "toggleMute" || a == "toggleParticles" || a == "setMusicVolume" ||
        a == "setSfxVolume" || a == "toggleFullscreen" || a == "toggleSwapButtons" ||
        a == "toggleHideHelp" || a == "toggleQuickHelp" || a == "setDifficulty")
        return setPreference(hand);
    if (a == "playSound") {
        (void)playSample(attributeOf(hand.source, "sound"), SoundParams{});
        return Outcome::done;
    }
    if (a == "smartParse") {
        smartParse(attributeOf(hand.source, "command"));
        return Outcome::done;
    }
    if (a == "activateLogics" || a == "runLogics")
        return activateLogics(hand);
    if (a == "out") {
        gameLog << attributeOf(hand.source, "msg");
        return Outcome::done;
    }
    if (a == "setVariable") {
        // A source with no variable attribute writes under the empty key.
        hand.menus.variables[attributeOf(hand.source, "variable")] =
            attributeOf(hand.source, "value");
        return Outcome::done;
    }
    if (a == "clearReleaseFlag") {
        clearReleaseFlag();
        return Outcome::done;
    }
    if (a == "checkOnRelease")
        return checkOnRelease(hand);
    if (a == "winGame")
        return winGame(hand);
    if (a == "setLevelSet")
        return setLevelSet(hand);
    gameLog << "Warning: \"" << a << "\" could not be found.  Active gui script: "
            << (activeGui ? activeGui->name : std::string("NA")) << "\n";
    return Outcome::done;
}

} // namespace

void GuiManager::processActions() {
    if (pages.empty())
        return;
    Gui* const page = currentPage();
    // passPage lets an action that takes the page off the stack clear it, which stops the loop
    // below.
    passPage = page;
    // The page's logic runs before its queue is drained and may push further actions onto it.
    page->logic();
    // The request moves from the page to the manager and is cleared on the page, so it is taken up
    // once.
    if (page->wantsTimerReset) {
        page->wantsTimerReset = false;
        timerResetWanted = true;
    }
    int taken = 0;
    while (passPage && page->pollActions()) {
        // For example, the 1001st action of a pass stays queued for the next tick.
        if (++taken > maxActionsPerPass) {
            gameLog << "Warning, too many actions in one pass; the rest wait a tick.\n";
            break;
        }
        Widget* source = nullptr;
        const std::string action = page->popAction(&source);
        Hand hand{*this, page, action, source};
        // Redirects from the guards and from dispatch share one count, so a cycle through either
        // is cut off.
        for (int redirects = 0;; ++redirects) {
            if (redirects > maxRedirects) {
                gameLog << "Warning, the action \"" << hand.action
                        << "\" was dropped after too many redirects.\n";
                break;
            }
            const Guarded guarded = applyGuards(hand);
            if (guarded == Guarded::drop)
                break;
            if (guarded == Guarded::redirect)
                continue;
            Outcome outcome = Outcome::done;
            // An installed actionHandler replaces dispatch completely. Its outcome stays done, so
            // it can neither redirect nor end the pass.
            if (actionHandler)
                actionHandler(*this, hand.action, hand.source);
            else
                outcome = dispatch(hand);
            // A page taken off the stack takes its queue and its widgets with it.
            if (outcome == Outcome::endPass || !passPage) {
                passPage = nullptr;
                // Returns at once: neither the page nor its queue can be touched again.
                return;
            }
            if (outcome == Outcome::done)
                break;
        }
    }
    passPage = nullptr;
}
