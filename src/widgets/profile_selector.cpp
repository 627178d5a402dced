/*
 * Builds and maintains the profile list, whose entries hand their profiles to and from the
 * current-profile slot. Each ProfileElement owns its Profile through owned until it is selected.
 * Selecting it moves owned into setCurrentProfile and leaves only the raw profile pointer, and the
 * previously selected entry gets back the profile that was replaced. The globals
 * selectedProfileElement, currentProfileSelector and knownProfileFiles tie entries, the list and
 * the static functions together. The static functions do nothing until some list's refresh has set
 * currentProfileSelector.
 */
#include "widgets/profile_selector.hpp"

#include "core/log_channel.hpp"
#include "gui/gui.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/text_printer.hpp"
#include "widgets/button.hpp"
#include "widgets/widget_helpers.hpp"

#include <algorithm>

namespace {

// Falls back to activeGui when there is no list or the list has no page.
Gui* pageOf(widgets::ListBox* list) {
    return list && list->page() ? list->page() : activeGui;
}

// Width left for the name: 70 pixels are kept back when the lock icon is drawn, 20 otherwise. A
// 300-pixel row gives 230 or 280.
int roomFor(const Profile& profile, int rowWidth) {
    return profile.hasPassword() ? rowWidth - 70 : rowWidth - 20;
}

} // namespace

// profile reads the argument before owned moves from it, which works because profile is declared
// before owned. logicName is copied now, so a later refresh leaves existing entries unchanged.
ProfileElement::ProfileElement(widgets::ProfileSelector* list, std::unique_ptr<Profile> profile)
    : profile(profile.get()), logicName(profileSelectLogic), owned(std::move(profile)), list(list),
      star("misc/star/lit/", gameData, true), activeImage("GUI/PROFILE/ACTIVE/", gameData, true),
      inactiveImage("GUI/PROFILE/INACTIVE/", gameData, true),
      locked("GUI/PROFILE/LOCKED/", gameData, true) {
    // Fixed row height; draw places the star and numbers relative to it.
    height = 89;
}

// Clears the global so it never points at a destroyed entry.
ProfileElement::~ProfileElement() {
    if (selectedProfileElement == this)
        selectedProfileElement = nullptr;
}

// An entry that still owns its profile is not the selected one, so there is nothing to take back.
void ProfileElement::takeProfileBack() {
    if (owned)
        return;
    // The current profile is the caller's to replace; the entry keeps what it showed.
    owned = std::make_unique<Profile>(
        currentProfile && currentProfile.get() == profile ? *currentProfile : Profile());
    // From here the entry reads its own copy, so the caller can replace or free the current
    // profile.
    profile = owned.get();
}

void ProfileElement::select() {
    if (selectedProfileElement == this)
        return;
    ProfileElement* previous = selectedProfileElement;
    Gui* page = pageOf(list);
    // Only the page's first Button is checked. If it waits for a profile selection, clearing
    // "special" enables it.
    if (auto* button = widgets::firstWidgetOf<widgets::Button>(page))
        if (button->attributes["enableOn"] == "profileSelect" &&
            button->attributes["special"] == "disabled")
            button->attributes["special"] = "";
    // The entry is marked selected before ownership moves; owned is null afterwards, and the entry
    // reads its profile through the raw pointer.
    selectedProfileElement = this;
    std::unique_ptr<Profile> replaced = setCurrentProfile(std::move(owned));
    // The replaced profile goes back only to the previous entry, and only when it is exactly the
    // object that entry showed.
    if (previous && replaced && replaced.get() == previous->profile)
        previous->owned = std::move(replaced);
    // Anything else was held by no entry: it goes, unsaved.
    if (list)
        list->scrollToElement(this);
}

// Looks up the widget whose "name" equals logicName; if none is found, it logs and queues nothing.
void ProfileElement::activate() {
    Gui* page = pageOf(list);
    Widget* logic = page ? page->findWidget("name", logicName) : nullptr;
    if (!logic) {
        gameLog << "Unable to find \"" << logicName << "\"\n";
        return;
    }
    page->pushAction(logic->attributes["activationAction"], logic);
}

// "Alexander" first becomes "Alexan..."; each later pass turns the letter before the dots into a
// dot and drops the last one, giving "Alexa...", then "Alex...", until the text fits or only three
// characters are left. Nothing is cut without a font.
void ProfileElement::shortenName(int room) {
    const Font* font = defaultFont();
    if (!font)
        return;
    std::string& text = displayName;
    if (font->textWidth(text) > room && text.size() > 2)
        text.replace(text.size() - 3, 3, "...");
    while (font->textWidth(text) > room && text.size() > 3) {
        text[text.size() - 4] = '.';
        text.pop_back();
    }
}

// The double-click test uses the previous release time, so it must run before lastReleaseTime is
// updated. Clearing the keys keeps earlier presses from reaching onTick.
bool ProfileElement::onRelease(int, int) {
    if (widgets::isDoubleClick(lastReleaseTime, widgets::frameMillis())) {
        widgets::playMenuSound("ui::accept");
        activate();
    }
    lastReleaseTime = widgets::frameMillis();
    select();
    widgets::clearKeys();
    return false;
}

// Only the selected entry takes a key, and the key is then gone for the others. Up and Down select
// the neighbouring entry, and Enter activates.
bool ProfileElement::onTick() {
    int key = 0;
    if (selectedProfileElement != this || !widgets::takeKey(key))
        return false;
    switch (widgets::scancodeOf(key)) {
    case widgets::keyUp:
        if (list)
            static_cast<ProfileElement*>(list->previousElement(this))->select();
        break;
    case widgets::keyDown:
        if (list)
            static_cast<ProfileElement*>(list->nextElement(this))->select();
        break;
    case widgets::keyEnter:
        activate();
        break;
    default:
        break;
    }
    return false;
}

// x and y remove the scroll offset. The backdrop is drawn only when both the active and inactive
// frames exist. The name is cut once, to the row width of the first draw; reload cuts it again
// later.
void ProfileElement::draw(int srcX, int srcY, int dstX, int dstY, int width, int,
                          const Color& colour) {
    const int x = dstX - srcX;
    const int y = dstY - srcY;
    Bitmap* activeFrame = activeImage.currentFrame();
    Bitmap* inactiveFrame = inactiveImage.currentFrame();
    if (activeFrame && inactiveFrame)
        drawSprite(selectedProfileElement == this ? activeFrame : inactiveFrame, x - 4, y - 4,
                   colour);
    if (Bitmap* frame = star.currentFrame())
        drawSprite(frame, x + 9, y + height - 41, colour);
    if (profile->hasPassword())
        if (Bitmap* frame = locked.currentFrame())
            drawSprite(frame, x + width - 50, y + 8, colour);
    if (!displayNameReady) {
        displayNameReady = true;
        displayName = profile->name;
        shortenName(roomFor(*profile, width));
    }
    TextPrinter(x + 10, y + 8, colour, 0) << displayName;
    Color starColour = colour;
    // The star count is tinted with 80% blue. The score is dimmed to 80% red and green and
    // right-aligned 17 pixels inside the row's edge.
    starColour.b *= 0.8f;
    TextPrinter(x + 40, y + height - 38, starColour, 0) << profile->totalStars();
    Color scoreColour = colour;
    scoreColour.r *= 0.8f;
    scoreColour.g *= 0.8f;
    if (const Font* font = defaultFont()) {
        const std::string score = std::to_string(profile->totalScore());
        font->drawText(score, x + width - 17 - font->textWidth(score), y + height - 38, scoreColour,
                       0);
    }
}

namespace widgets {

// Deleting the elements runs each entry's destructor, which clears selectedProfileElement if that
// entry was selected.
ProfileSelector::~ProfileSelector() {
    if (currentProfileSelector == this)
        currentProfileSelector = nullptr;
    deleteElements();
}

// A file that fails to load is dropped, and the path is recorded only after a successful load.
void ProfileSelector::addProfileEntry(const std::string& file) {
    auto profile = std::make_unique<Profile>();
    if (!profile->load(file))
        return;
    profile->path = file;
    elements.push_back(new ProfileElement(this, std::move(profile)));
}

// profileSelectLogic is set before the entries are made, because their constructor copies it.
void ProfileSelector::refresh() {
    const auto logic = attributes.find("onProfileSelect");
    profileSelectLogic = logic == attributes.end() ? std::string() : logic->second;
    forEachProfileFile([this](const std::string& path) { addProfileEntry(path); });
    currentProfileSelector = this;
}

// i advances only for a kept entry, since deleteElement shifts the later ones down.
// knownProfileFiles is rebuilt so the add step below skips files already shown.
void ProfileSelector::reload() {
    ProfileSelector* list = currentProfileSelector;
    if (!list)
        return;
    knownProfileFiles.clear();
    const int rowWidth = list->drawRect.w - 32;
    for (std::size_t i = 0; i < list->elements.size();) {
        auto* entry = static_cast<ProfileElement*>(list->elements[i]);
        // Into a scratch record first: a file that no longer loads leaves the live one whole.
        Profile fresh;
        if (!fresh.load(entry->profile->path)) {
            list->deleteElement(i);
            continue;
        }
        fresh.path = entry->profile->path;
        *entry->profile = std::move(fresh);
        knownProfileFiles.push_back(entry->profile->path);
        entry->displayName = entry->profile->name;
        entry->shortenName(roomFor(*entry->profile, rowWidth));
        ++i;
    }
    forEachProfileFile([list](const std::string& path) {
        if (std::find(knownProfileFiles.begin(), knownProfileFiles.end(), path) ==
            knownProfileFiles.end())
            list->addProfileEntry(path);
    });
    if (!currentProfile)
        return;
    // The name and sign-in state are copied first, because select replaces currentProfile. Every
    // entry with that name is selected in turn, so with duplicates the last one stays selected.
    const std::string name = currentProfile->name;
    // Re-selecting the player who is signed in keeps them signed in.
    const bool signedIn = currentProfile->hasPassword() && profileUnlocked();
    for (Element* e : list->elements) {
        auto* entry = static_cast<ProfileElement*>(e);
        if (entry->profile->name != name)
            continue;
        entry->select();
        if (signedIn)
            markSignedIn();
    }
}

// The entry keeps a copy of the current profile before the selection is dropped.
void ProfileSelector::deselectProfile() {
    if (ProfileElement* entry = selectedProfileElement) {
        entry->takeProfileBack();
        selectedProfileElement = nullptr;
    }
}

// Both sides are lower-cased with toLowerCopy before comparing.
bool ProfileSelector::hasProfileNamed(const std::string& name) {
    if (!currentProfileSelector)
        return false;
    const std::string wanted = toLowerCopy(name);
    for (const Element* e : currentProfileSelector->elements)
        if (toLowerCopy(static_cast<const ProfileElement*>(e)->profile->name) == wanted)
            return true;
    return false;
}

// Gives zero when no list exists.
int ProfileSelector::profileCount() {
    return currentProfileSelector ? int(currentProfileSelector->elements.size()) : 0;
}

} // namespace widgets
