/*
 * Builds the level list from a datafile level set, one Level entry per line, and ties each entry
 * to the page's play button, score texts and thumbnail. LevelSelector::refresh deletes the old
 * entries and builds new ones; each new entry appends its id to the list's localBests. It then
 * raises those bests from every profile file and selects the last level the profile has reached.
 * The selection is shared through the global selectedLevel: Level::select fills the page widgets
 * and sets it, and the first draw re-runs select after the first score comparison. Launching fills
 * the single static launch widget and queues levelPlayAction on the list's page.
 */
#include "widgets/level_selector.hpp"

#include "core/log_channel.hpp"
#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/text_printer.hpp"
#include "widgets/button.hpp"
#include "widgets/text.hpp"
#include "widgets/thumbnail.hpp"
#include "widgets/widget_helpers.hpp"

#include <allegro.h>

#include <algorithm>
#include <sstream>

namespace {

// At least six characters, blanks in front.
std::string padded(int number) {
    std::string text = std::to_string(number);
    // For example 42 becomes four blanks then "42"; a number of six or more characters, such as
    // 1234567, is returned unpadded.
    if (text.size() < 6)
        text.insert(0, 6 - text.size(), ' ');
    return text;
}

// The slice beside a background folder: "bg/01/" gives "bg/01_slice/".
std::string sliceName(std::string background) {
    // One trailing slash or backslash is dropped so the suffix joins the folder name itself; an
    // empty background gives just "_slice/".
    if (!background.empty() && (background.back() == '/' || background.back() == '\\'))
        background.pop_back();
    return background + "_slice/";
}

int highscoreOf(std::uint16_t id) {
    // Without a current profile every level's score reads as 0.
    return currentProfile ? currentProfile->highscore(id) : 0;
}

// Where the list's entries reach the page: the page it was built on, else the active one.
Gui* pageOf(widgets::ListBox* list) {
    return list && list->page() ? list->page() : activeGui;
}

void setLevelOn(Widget& widget, const Level& level) {
    widget.attributes["level"] = level.path;
    // Erased before it may be set again, so a widget that named an earlier file level does not
    // keep that flag; the flag is the key's presence, with an empty value.
    widget.attributes.erase("fromFile");
    if (level.fromFile)
        widget.attributes["fromFile"];
}

// What a selection put on the page, taken away: no thumbnail, no scores, and a play button
// with no level, which shows and acts disabled.
void clearChosenLevel(Gui* page) {
    using widgets::firstWidgetWith;
    if (Widget* player = firstWidgetWith(page, "special", "player")) {
        player->attributes.erase("level");
        player->attributes.erase("fromFile");
    }
    // Both score texts become a zero padded to six characters.
    for (const char* special : {"personalHighscore", "localHighscore"})
        if (Widget* text = firstWidgetWith(page, "special", special))
            text->attributes["text"] = padded(0);
    if (auto* thumbnail = widgets::firstWidgetOf<widgets::Thumbnail>(page)) {
        thumbnail->attributes.erase("level");
        thumbnail->attributes.erase("fromFile");
        thumbnail->refresh();
    }
}

} // namespace

// One function-local static is shared by every launch; each launch overwrites the attributes of
// this same widget.
Widget& levelLaunchWidget() {
    static Widget launcher(0, 0, 0, 0);
    return launcher;
}

// The int argument is unused, and the result is always 0. One static Profile is reloaded for each
// file; a file that fails to load leaves every best untouched.
int collectLocalBests(const char* file, int, void* bests) {
    static Profile scan;
    if (!scan.load(file))
        return 0;
    // Each best keeps the maximum over the files seen so far: a best of 300 and a file scoring 450
    // gives 450.
    for (LocalBest& b : *static_cast<std::vector<LocalBest>*>(bests))
        b.best = std::max(b.best, scan.highscore(b.levelId));
    return 0;
}

Level::Level(widgets::LevelSelector* list, std::vector<LocalBest>* owner, const std::string& name,
             bool inDatafile)
    : path(name), fromFile(!inDatafile), localBests(owner), list(list),
      litStar("misc/star/lit/", gameData, true), dimStar("misc/star/dim/", gameData, true),
      activeImage("GUI/LEVEL/ACTIVE/", gameData, true),
      inactiveImage("GUI/LEVEL/INACTIVE/", gameData, true),
      badge("misc/highscore/local/", gameData, true) {
    // A fixed entry height, which the list box uses to stack, scroll and hit-test entries.
    height = 75;
    if (inDatafile)
        readLevelSettingsFromDataFile(settings, name, gameData);
    else
        readLevelSettingsFromFile(settings, name);
    // Built from the background just read into settings, so it must follow the settings read.
    slice = std::make_unique<Animation>(sliceName(settings.background), gameData, true);
    // Appended with best 0; the bests are raised later by refresh's profile scan and by
    // compareScores.
    if (owner)
        owner->push_back(LocalBest{0, settings.index});
}

Level::~Level() {
    // The global selection must never point at a deleted entry.
    if (selectedLevel == this)
        selectedLevel = nullptr;
}

std::string Level::label() const {
    // Index 1 gives n=0 and "Level 1-1"; index 75 gives n=74, 74%60=14, so "Level 2-5"; index 61
    // wraps to "Level 1-1"; an id of 0 gives "Level 1-0".
    const int n = int(settings.index) - 1;
    std::ostringstream text;
    text << "Level " << (n % 60) / 10 + 1 << "-" << (n % 60) % 10 + 1;
    return text.str();
}

// A linear search by id; null when the entry has no bests vector or no element with that id.
LocalBest* Level::bestOf(std::uint16_t id) {
    if (!localBests)
        return nullptr;
    for (LocalBest& b : *localBests)
        if (b.levelId == id)
            return &b;
    return nullptr;
}

void Level::compareScores() {
    const int score = highscoreOf(settings.index);
    LocalBest* best = bestOf(settings.index);
    // The badge is tested before the best is raised, so a nonzero score that ties the machine's
    // best also earns it; it is never cleared here.
    if (score != 0 && best && score >= best->best)
        isLocalBest = true;
    if (best)
        best->best = std::max(best->best, score);
}

bool Level::select() {
    // A locked entry changes nothing on the page and leaves selectedLevel as it was.
    if (!isPlayable())
        return false;
    Gui* page = pageOf(list);
    using widgets::firstWidgetWith;
    // Each page widget is found again on every call by its "special" attribute; a missing one is
    // only logged, and the others are still filled.
    auto* player = dynamic_cast<widgets::Button*>(firstWidgetWith(page, "special", "player"));
    auto* personal =
        dynamic_cast<widgets::Text*>(firstWidgetWith(page, "special", "personalHighscore"));
    auto* local = dynamic_cast<widgets::Text*>(firstWidgetWith(page, "special", "localHighscore"));
    auto* thumbnail = widgets::firstWidgetOf<widgets::Thumbnail>(page);

    if (!thumbnail) {
        gameLog << "No thumbnail to load with map.. Add a thumbnail object to the gui.\n";
    } else {
        setLevelOn(*thumbnail, *this);
        thumbnail->refresh();
    }
    if (!personal)
        gameLog << "Warning: no widget with special=personalHighscore found.\n";
    else
        personal->attributes["text"] = padded(highscoreOf(settings.index));
    if (!local) {
        gameLog << "Warning: no widget with special=localHighscore found.\n";
    } else {
        // Shows the best over all profile files on the machine, not just the current profile's
        // score.
        const LocalBest* best = bestOf(settings.index);
        local->attributes["text"] = padded(best ? best->best : 0);
    }
    if (!player)
        gameLog << "Button with special=player not found.\n";
    else
        setLevelOn(*player, *this);

    selectedLevel = this;
    // scrollToElement moves the offset without clamping it; the list's tick clamps it later.
    if (list)
        list->scrollToElement(this);
    return true;
}

void Level::launch() {
    Widget& launcher = levelLaunchWidget();
    // Cleared first so a fromFile flag from the previous launch does not remain.
    launcher.attributes.clear();
    launcher.attributes["level"] = path;
    if (fromFile)
        launcher.attributes["fromFile"];
    launcher.attributes["helpAction"] = "load";
    launcher.attributes["guiname"] = "gui/quickhelp";
    // Nothing is queued when neither the list's page nor an active page exists.
    if (Gui* page = pageOf(list))
        page->pushAction(levelPlayAction, &launcher);
}

bool Level::onRelease(int, int) {
    // A locked entry plays the error sound and is never selected or launched.
    if (!isPlayable()) {
        widgets::playMenuSound("ui::error");
        return false;
    }
    // The previous release time is tested before it is updated, so the second of two quick
    // releases launches; select still runs after the launch.
    if (widgets::isDoubleClick(lastReleaseTime, widgets::frameMillis())) {
        widgets::playMenuSound("ui::accept");
        launch();
    }
    lastReleaseTime = widgets::frameMillis();
    select();
    widgets::clearKeys();
    return false;
}

bool Level::onTick() {
    int key = 0;
    // Only the entry that is selected when its own tick runs takes a key.
    if (selectedLevel != this || !widgets::takeKey(key))
        return false;
    switch (widgets::scancodeOf(key)) {
    case widgets::keyUp:
        // At the first or last entry the neighbour is the entry itself, so select just runs again;
        // a locked neighbour refuses and the selection stays.
        if (list)
            static_cast<Level*>(list->previousElement(this))->select();
        break;
    case widgets::keyDown:
        if (list)
            static_cast<Level*>(list->nextElement(this))->select();
        break;
    case widgets::keyEnter:
        launch();
        break;
    default:
        break;
    }
    return false;
}

void Level::draw(int srcX, int srcY, int dstX, int dstY, int width, int height,
                 const Color& colour) {
    const int x = dstX - srcX;
    const int y = dstY - srcY;
    // Scores are compared once, on the first draw; if this entry was already selected,
    // selectedLevel is cleared and select runs again so the page's texts show the new best.
    if (!scoresChecked) {
        scoresChecked = true;
        compareScores();
        if (selectedLevel == this) {
            selectedLevel = nullptr;
            select();
        }
    }
    if (Bitmap* frame = slice->currentFrame())
        drawRotated(frame, x + width - frame->w - 10, y + 4, 1.0f, 67.0f / float(frame->h), 0.0f,
                    colour, true);
    Bitmap* activeFrame = activeImage.currentFrame();
    Bitmap* inactiveFrame = inactiveImage.currentFrame();
    // The frame is drawn only when both animations have one.
    if (activeFrame && inactiveFrame)
        drawSprite(selectedLevel == this ? activeFrame : inactiveFrame, x - 4, y - 4, colour);
    TextPrinter(x + 10, y + 8, colour, 0) << label();
    if (isLocalBest)
        if (Bitmap* frame = badge.currentFrame())
            drawSprite(frame, x + 10, y + 40, colour);
    Bitmap* lit = litStar.currentFrame();
    if (lit && dimStar.currentFrame()) {
        Color dim = colour;
        dim.a *= 0.6f;
        // Lit stars run right to left, 25 pixels apart, starting 48 pixels before the right edge
        // and 41 above the entry's full height, not the clipped height passed in.
        const int stars = currentProfile ? currentProfile->starCount(settings.index) : 0;
        for (int i = 0; i < stars; ++i)
            drawSprite(lit, x + width - 48 - 25 * i, y + this->height - 41, dim);
    }
    // A locked entry is covered by a white veil at quarter opacity.
    if (!isPlayable())
        fillRect(x, y, width - 7, height + 22, Color(1.0f, 1.0f, 1.0f, 0.25f));
}

namespace widgets {

// The newest list becomes currentLevelSelector; the destructor clears it only if it still points
// here.
LevelSelector::LevelSelector() {
    currentLevelSelector = this;
}

LevelSelector::~LevelSelector() {
    if (currentLevelSelector == this)
        currentLevelSelector = nullptr;
    deleteElements();
}

void LevelSelector::refresh() {
    // A "play" attribute replaces the global play action for every later launch, from any list.
    const auto play = attributes.find("play");
    if (play != attributes.end())
        levelPlayAction = play->second;
    // The list's own selection goes with its entries; another set must not leave it behind
    // Play.
    const bool hadSelection =
        std::find(elements.begin(), elements.end(), selectedLevel) != elements.end();
    std::string name = attributes["levelset"];
    std::string text;
    // An empty levelset name, or an object that is not DAT_DATA, leaves the text empty, so no
    // entries are built.
    if (!name.empty()) {
        DATAFILE* object = nullptr;
        void* data = gameData.get(name, &object);
        if (data && object && object->type == DAT_DATA)
            text.assign(static_cast<const char*>(data), std::size_t(object->size));
        else
            gameLog << "Warning, level set \"" << attributes["levelset"]
                    << "\" was not found: the level list is empty.\n";
    }
    // Each deleted Level clears selectedLevel if it held the selection, which is why hadSelection
    // is taken before this point.
    deleteElements();
    std::size_t start = 0;
    // Each line is one level name, and the first empty line ends the list, so "a\n\nb" yields only
    // a; a trailing newline adds nothing.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end == start)
            break;
        elements.push_back(new Level(this, &localBests, text.substr(start, end - start), true));
        start = end + 1;
    }
    // The page is cleared only when the deleted entries held the selection, so another list's
    // selection keeps its page.
    if (hadSelection)
        clearChosenLevel(pageOf(this));
    // Bests are gathered after the entries are built because each entry appends its id only as it
    // is constructed.
    forEachProfileFile(
        [this](const std::string& path) { collectLocalBests(path.c_str(), 0, &localBests); });
    if (!currentProfile)
        return;
    // Picks the last entry in list order whose previous level the profile has, or id 61 or 121.
    // With ids 1 to 5 and levels 1 and 2 won, entry 3 is picked; when none matches, nothing is
    // selected.
    Level* last = nullptr;
    for (Element* e : elements) {
        auto* level = static_cast<Level*>(e);
        const std::uint16_t id = level->settings.index;
        if (currentProfile->hasLevel(std::uint16_t(id - 1)) || id == 61 || id == 121)
            last = level;
    }
    if (last)
        last->select();
}

// Steps one entry at a time, selecting each; it stops at either end, and a locked entry refuses,
// so the last playable one passed stays selected.
void LevelSelector::selectRelative(int offset) {
    if (!selectedLevel || offset == 0)
        return;
    const auto it = std::find(elements.begin(), elements.end(), selectedLevel);
    if (it == elements.end())
        return;
    long place = long(it - elements.begin());
    const int step = offset > 0 ? 1 : -1;
    for (int n = 0; n < std::abs(offset); ++n) {
        place += step;
        if (place < 0 || place >= long(elements.size()))
            break;
        static_cast<Level*>(elements[std::size_t(place)])->select();
    }
}

void LevelSelector::selectNext() {
    if (!selectedLevel)
        return;
    const auto it = std::find(elements.begin(), elements.end(), selectedLevel);
    // Nothing happens at the last entry; a locked next entry refuses, and the selection stays.
    if (it == elements.end() || it + 1 == elements.end())
        return;
    static_cast<Level*>(*(it + 1))->select();
}

void LevelSelector::updateSelectedLevelScores() {
    Level* level = selectedLevel;
    if (!level)
        return;
    // When the selection belongs to the live list, every entry is compared again so each badge and
    // best is current; otherwise only the selected entry is.
    const LevelSelector* list = currentLevelSelector;
    if (list &&
        std::find(list->elements.begin(), list->elements.end(), level) != list->elements.end()) {
        for (Element* e : list->elements) {
            auto* each = static_cast<Level*>(e);
            each->scoresChecked = true;
            each->compareScores();
        }
    } else {
        level->scoresChecked = true;
        level->compareScores();
    }
    // Cleared so select refills the page widgets; a locked entry refuses, which leaves no entry
    // selected.
    selectedLevel = nullptr;
    level->select();
}

} // namespace widgets
