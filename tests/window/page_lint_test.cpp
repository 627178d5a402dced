// The menu pages of the game's built datafile, read line by line as the parser reads them and
// built as the game builds them: the mistakes a page can hold that the parser never reports.
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/text_number.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "screens/gui_manager.hpp"
#include "support/built_datafile.hpp"
#include "support/game_pages_fixture.hpp"
#include "support/log_capture.hpp"
#include "widgets/button.hpp"
#include "widgets/check_box.hpp"
#include "widgets/elements.hpp"
#include "widgets/image.hpp"
#include "widgets/input.hpp"
#include "widgets/primitive.hpp"
#include "widgets/text.hpp"
#include "widgets/thumbnail.hpp"
#include "widgets/timer.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Every name the action interpreter knows.
const std::set<std::string> actionTable = {"runLogic",
                                           "displayHelpAndPlay",
                                           "play",
                                           "play_v2",
                                           "editor",
                                           "applyProfile",
                                           "revertToTempProfile",
                                           "initTempProfile",
                                           "loginLoad",
                                           "load",
                                           "previous",
                                           "restart",
                                           "quit",
                                           "onNoProfiles",
                                           "createProfile",
                                           "renameProfile",
                                           "deleteProfile",
                                           "saveProfile",
                                           "setPassword",
                                           "toggleMute",
                                           "toggleParticles",
                                           "setMusicVolume",
                                           "setSfxVolume",
                                           "toggleFullscreen",
                                           "toggleSwapButtons",
                                           "toggleHideHelp",
                                           "playSound",
                                           "smartParse",
                                           "activateLogics",
                                           "runLogics",
                                           "out",
                                           "toggleQuickHelp",
                                           "setVariable",
                                           "clearReleaseFlag",
                                           "checkOnRelease",
                                           "winGame",
                                           "setDifficulty",
                                           "setLevelSet"};
// Only play queues these, never a page.
const std::set<std::string> gameOnlyActions = {"winGame", "restart"};
// The menus open this one themselves, after a level whose progress could not be saved.
const std::set<std::string> gameOnlyPages = {"gui/notsaved"};

// A word counts as used when at least one line starts with it. Every word except those in
// unusedWords must be used somewhere.
const std::vector<std::string> elementWords = {
    "Logic",           "OnLoad",         "Button",    "MiniButton", "Text",
    "CheckBox",        "Slider",         "Thumbnail", "ListBox",    "LevelSelector",
    "ProfileSelector", "LocalHighscore", "Input",     "Image",      "BonusSelector",
    "Primitive",       "Timer"};
// The plain list only shows a scroll bar: no page needs it.
const std::set<std::string> unusedWords = {"ListBox"};

// Listener keys carry from line to line. readPage copies their non-empty values into each later
// line's `actions` until another line sets them again.
const std::vector<std::string> listenerKeys = {"keyAction",    "focusAction", "unfocusAction",
                                               "hoverAction",  "leaveAction", "clickAction",
                                               "releaseAction"};
// Besides the listener keys, these are the only keys a line may hold after its four numbers.
const std::set<std::string> windowKeys = {"isInstant", "r", "g", "b",     "a",  "w",
                                          "h",         "x", "y", "title", "box"};

// Attributes whose value names a widget of the same page.
const std::set<std::string> targetKeys = {
    "onAccept",          "onFail",          "onCheck",
    "onUncheck",         "logic",           "checkOnReleaseLogic",
    "onProfileSelect",   "onApplyProfile",  "onRevertToTempProfile",
    "onInitTempProfile", "onNoProfiles",    "onTooShort",
    "onTooLong",         "onProfileExists", "onCreateProfile",
    "onRenameProfile",   "onDeleteProfile", "onSaveProfile",
    "onMatch",           "onMismatch",      "onUnableToPlay",
    "onSaveFailed",      "syncValueWith",   "checkOnType",
    "uncheckOnType",     "checkOnEmpty",    "uncheckOnEmpty"};
// Each value of these keys must match the SOND property of some sample in the datafile.
const std::set<std::string> soundKeys = {"sound", "releaseSound", "checkSound", "uncheckSound"};
// A line that starts one of these actions must also carry require=curProfile.
const std::set<std::string> profileActions = {
    "applyProfile",  "initTempProfile", "revertToTempProfile", "renameProfile",
    "deleteProfile", "saveProfile",     "setPassword"};
// An input that names a player must have restrictTo equal to exactly this string, including the
// final space.
const std::string nameCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

// One line of a page as the parser splits it.
struct PageLine {
    // Counted from 1 over every text line, blank ones included, so it matches the line's position
    // in the page text.
    int number = 0;
    std::string word;
    AttributeMap own; // before the numbers
    // Reading stops at the first token that is not a number. A value of 1 to 3 therefore means the
    // trailing attributes were never read.
    int numbers = 0;  // how many of x, y, w, h were read
    int rect[4] = {0, 0, 0, 0};
    AttributeMap carried; // after the four numbers
    // Only non-empty values are copied here, so setting a listener key to empty on an earlier line
    // clears it for this line.
    AttributeMap actions; // the listener actions in force on this line
    // Kept before escapes are applied, so text searches and messages show the page exactly as
    // written.
    std::string raw;
};

struct Page {
    std::string name;
    std::string text;
    std::vector<PageLine> lines;
    bool instant = false;

    // Returns the first non-Window line whose own name matches, or nullptr if there is none.
    // Window lines are skipped because their attributes describe the page, not a widget.
    const PageLine* named(const std::string& widget) const {
        for (const PageLine& line : lines)
            if (line.word != "Window" && line.own.count("name") && line.own.at("name") == widget)
                return &line;
        return nullptr;
    }
    // Every action a line can start: its listener actions and the ones it holds itself.
    static std::vector<std::string> actionsOf(const PageLine& line) {
        std::vector<std::string> found;
        for (const auto& [key, action] : line.actions)
            found.push_back(action);
        for (const char* key : {"activationAction", "enterAction", "play", "helpAction"})
            if (line.own.count(key))
                found.push_back(line.own.at(key));
        if (line.word == "Timer" && line.own.count("action"))
            found.push_back(line.own.at("action"));
        return found;
    }
};

// Follows the parser's rules. A Window line's attributes all go into the running carried map. Any
// other line reads its own attributes, then up to four numbers. Only when all four numbers are
// present are the attributes after them read and merged into the carried map. Example: `Button
// name=a 10 20 30 40 clickAction=load` gives this line and every later line clickAction=load until
// some line changes it.
Page readPage(const std::string& name, const std::string& text) {
    Page page{name, text, {}, false};
    AttributeMap carried;
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // Escapes are applied before the line is split into words, so escaped text becomes part of
        // the values.
        std::istringstream line(applyEscapes(raw));
        PageLine parsed;
        parsed.number = number;
        parsed.raw = raw;
        // A blank or whitespace-only line adds no entry, but its number is still used up.
        if (!(line >> parsed.word))
            continue;
        if (parsed.word == "Window") {
            readAttributeList(line, parsed.own);
            for (const auto& [key, value] : parsed.own)
                carried[key] = value;
            // Only the exact value "1" marks the page instant.
            if (parsed.own.count("isInstant") && parsed.own.at("isInstant") == "1")
                page.instant = true;
        } else {
            readAttributeList(line, parsed.own);
            while (parsed.numbers < 4 && line >> parsed.rect[parsed.numbers])
                ++parsed.numbers;
            if (parsed.numbers == 4) {
                // Clears any flag left on the stream by reading the fourth number, so the trailing
                // attributes are read.
                line.clear();
                readAttributeList(line, parsed.carried);
                for (const auto& [key, value] : parsed.carried)
                    carried[key] = value;
            }
        }
        for (const std::string& key : listenerKeys)
            if (carried.count(key) && !carried.at(key).empty())
                parsed.actions[key] = carried.at(key);
        page.lines.push_back(parsed);
    }
    return page;
}

// The pages of the datafile: every text object under "gui/".
std::map<std::string, Page> datafilePages() {
    std::map<std::string, Page> pages;
    // Paths are lowercased, so page names are always compared in lower case. If two objects share
    // a lowercased name, emplace keeps the first.
    for (const BuiltDatafile::Object& object : BuiltDatafile::game().ofType(DAT_DATA)) {
        const std::string name = lowerCase(object.path);
        if (name.compare(0, 4, "gui/") != 0)
            continue;
        // The text is built from the object's recorded size rather than read up to a terminator.
        const std::string text(static_cast<const char*>(object.object->dat),
                               std::size_t(object.object->size));
        pages.emplace(name, readPage(name, text));
    }
    return pages;
}

bool objectExists(const std::string& name) {
    return BuiltDatafile::game().find(name) != nullptr;
}

std::set<std::string> soundNames() {
    std::set<std::string> names;
    for (const BuiltDatafile::Object& object : BuiltDatafile::game().ofType(DAT_SAMPLE))
        names.insert(datafileProperty(object.object, "SOND"));
    return names;
}

bool lettersAndDigits(const std::string& text) {
    // An empty string fails. Characters are cast to unsigned char because std::isalnum is
    // undefined for negative values.
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether the widget, or a widget it runs through its numbered "logic" names, holds the text.
bool leadsToText(const Page& page, const std::string& widget, const std::string& text,
                 int depth = 3) {
    const PageLine* line = page.named(widget);
    // Depth 3 checks the widget, a target it names through a logic key, and that target's targets,
    // then stops, so a loop of logic names cannot recurse forever.
    if (!line || depth == 0)
        return false;
    if (line->raw.find(text) != std::string::npos)
        return true;
    // Matches "logic" and every key that starts with it, such as numbered keys like "logic2".
    for (const auto& [key, value] : line->own)
        if (key.compare(0, 5, "logic") == 0 && leadsToText(page, value, text, depth - 1))
            return true;
    return false;
}

// The pages a line opens, and whether it needs a player first.
struct Link {
    std::string page;
    bool needsProfile;
};

bool needsProfile(const PageLine& line) {
    auto value = [&](const char* key) {
        return line.own.count(key) ? line.own.at(key) : std::string();
    };
    // A password or disabled-special guard counts as needing a player, the same as
    // require=curProfile.
    return value("require") == "curProfile" || value("special") == "disabled" ||
           value("require") == "password";
}

std::vector<Link> linksOf(const Page& page) {
    std::vector<Link> links;
    for (const PageLine& line : page.lines) {
        const bool locked = needsProfile(line);
        for (const std::string& action : Page::actionsOf(line)) {
            // Only these actions lead to another page. Each one adds a link for the guiname and
            // for the loginPage of the same line.
            const bool opens = action == "load" || action == "loginLoad" ||
                               action == "displayHelpAndPlay" || action == "onNoProfiles" ||
                               action == "runLogic" || action == "activateLogics" ||
                               action == "runLogics";
            if (!opens)
                continue;
            for (const char* key : {"guiname", "loginPage"})
                if (line.own.count(key))
                    links.push_back(Link{line.own.at(key), locked || action == "loginLoad"});
        }
        // A redirect target that opens a page inherits the guard of who runs it.
    }
    return links;
}

// Pages reached from the first one, with the fewest pages stacked on the way.
std::map<std::string, int> depths(const std::map<std::string, Page>& pages, bool withProfile) {
    // A breadth-first walk that starts from gui/entry at depth 1. A link to a normal page adds one
    // level. A link to an instant page adds none, because it is shown over the current page
    // instead of being stacked on it. Example: entry 1 → main 2 → an instant page 2 → options 3.
    std::map<std::string, int> depth{{"gui/entry", 1}};
    std::queue<std::string> next;
    next.push("gui/entry");
    while (!next.empty()) {
        const std::string name = next.front();
        next.pop();
        const auto page = pages.find(name);
        // Link targets that are missing from the datafile still get a depth but are never
        // expanded, so callers can report them.
        if (page == pages.end())
            continue;
        for (const Link& link : linksOf(page->second)) {
            // Without a player, guarded links are not followed, so pages reachable only through
            // them stay out of the map.
            if (link.needsProfile && !withProfile)
                continue;
            const auto target = pages.find(link.page);
            const bool instant = target != pages.end() && target->second.instant;
            // The first depth given to a page is kept, and its links are queued only once.
            if (depth.count(link.page))
                continue;
            depth[link.page] = depth[name] + (instant ? 0 : 1);
            next.push(link.page);
        }
    }
    return depth;
}

// A rectangle by its edges, in page or screen pixels.
struct Box {
    // Edges, not a size. `inside` compares them inclusively, so a box that equals its room counts
    // as inside.
    int left;
    int top;
    int right;
    int bottom;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

bool inside(const Box& b, const Box& room) {
    return b.left >= room.left && b.top >= room.top && b.right <= room.right &&
           b.bottom <= room.bottom;
}

Box moved(const Box& b, int x, int y) {
    return Box{b.left + x, b.top + y, b.right + x, b.bottom + y};
}

const Box designScreen{0, 0, 640, 480};
// The frame's walls are 16 pixels; nothing on a framed page comes nearer them than this.
constexpr int wall = 16;
// Together with the wall this gives 28 pixels, the inset of the room that widgets on a framed page
// must stay within.
constexpr int padding = 12;
// The title bar stands this far above the frame's top edge.
constexpr int titleBarHeight = 37;
// The bar reaches this far past each end of the centred title. A title 100 pixels wide gives a bar
// 164 wide.
constexpr int titleBarEnd = 32;

int whole(const Widget& widget, const char* key) {
    int value = 0;
    const auto found = widget.attributes.find(key);
    if (found != widget.attributes.end())
        (void)numberFromText(found->second, value);
    return value;
}

// What the widget draws, on its page; nothing for a widget that draws nothing.
std::optional<Box> drawnBox(Widget& widget) {
    // The result is in page coordinates. The caller shifts it by the frame's offset to place it on
    // the screen.
    const Widget::Rect& r = widget.drawRect;
    const Box given{r.x, r.y, r.x + r.w, r.y + r.h};
    const std::type_info& type = typeid(widget);
    // Matched by exact dynamic type, so a subclass of these types falls through to the later
    // cases.
    if (type == typeid(Widget) || type == typeid(widgets::Timer) ||
        type == typeid(widgets::Primitive))
        return std::nullopt;
    // A text's box is measured with the default font. Centre alignment moves it left by half its
    // width: width 60 at x 100 spans 70 to 130. Right alignment moves it left by the full width.
    if (type == typeid(widgets::Text)) {
        const std::string text = widget.attributes["text"];
        const int width = defaultFont()->textWidth(text);
        int left = r.x;
        if (widget.attributes["align"] == "center")
            left -= width / 2;
        else if (widget.attributes["align"] == "right")
            left -= width;
        return Box{left, r.y, left + width, r.y + defaultFont()->lineHeight()};
    }
    if (auto* image = dynamic_cast<widgets::Image*>(&widget)) {
        Bitmap* frame = image->animation.currentFrame();
        // An explicit size wins. Otherwise the current frame's size is used, or the given rect
        // when the widget has no frame.
        if (r.w >= 1 && r.h >= 1)
            return given;
        return frame ? Box{r.x, r.y, r.x + frame->w, r.y + frame->h} : given;
    }
    // The button's face: its pictures are clear above and below.
    if (type == typeid(widgets::Button))
        return Box{r.x, r.y + 12, r.x + r.w, r.y + 56};
    // The thumbnail's frame reaches two pixels round it.
    if (type == typeid(widgets::Thumbnail))
        return Box{r.x - 2, r.y - 2, r.x + r.w + 2, r.y + r.h + 2};
    return given;
}

class PageLintTest : public GamePagesTest {
protected:
    void SetUp() override {
        GamePagesTest::SetUp();
        // If the base fixture failed, the datafile pages are not read.
        if (HasFatalFailure())
            return;
        pages = datafilePages();
        ASSERT_FALSE(pages.empty());
    }
    void TearDown() override {
        // The menu state is destroyed before the base fixture tears down what it set up.
        menus.reset();
        GamePagesTest::TearDown();
    }

    // A player with a password who has signed in, saved in the profiles folder.
    void signIn() {
        auto player = std::make_unique<Profile>();
        player->name = "Tester";
        // The path stays empty when profileFilePath gives no path for the name.
        player->path = profileFilePath(player->name).value_or("");
        ASSERT_TRUE(player->setPassword("secret"));
        ASSERT_TRUE(player->save(player->path));
        setCurrentProfile(std::move(player));
        markSignedIn();
    }

    // Puts a plain file where the profiles folder was, so every profile save fails; the
    // folder comes back with unblockProfiles.
    void blockProfiles() {
        profilesAside = profilesFolderName() + ".aside";
        // The folder is renamed aside instead of deleted, so unblockProfiles can put it back with
        // its contents.
        ASSERT_EQ(std::rename(profilesFolderName().c_str(), profilesAside.c_str()), 0);
        writeFile(profilesFolderName(), "no folder\n");
    }
    void unblockProfiles() {
        ASSERT_EQ(std::remove(profilesFolderName().c_str()), 0);
        ASSERT_EQ(std::rename(profilesAside.c_str(), profilesFolderName().c_str()), 0);
    }
    std::string profilesFolderName() const {
        std::string folder = profiles.path();
        // Trailing slashes are stripped so the same name works both as the folder and as the
        // blocking file.
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    std::string profilesAside;

    // A signed-in player whose name and totals are as wide as they get.
    void signInWidest() {
        auto player = std::make_unique<Profile>();
        player->name = "WWWWWWWWWWWWWW";
        player->path = profileFilePath(player->name).value_or("");
        // Every level from 1 to 180 gets a score of 9999 and 5 stars. No markSignedIn here: the
        // player is set as current but not signed in.
        for (std::uint16_t level = 1; level <= 180; ++level) {
            player->setHighscore(level, 9999);
            player->setStars(5, level);
        }
        ASSERT_TRUE(player->save(player->path));
        setCurrentProfile(std::move(player));
    }

    // Builds the page on a fresh menu state as the game would open it, runs what it queues
    // on load and draws it once.
    void open(const std::string& name) {
        // Each page gets a fresh GuiManager, so no state carries over from the page opened before.
        menus = std::make_unique<GuiManager>();
        auto page = std::make_unique<Gui>(name, &gameData, AttributeMap());
        // Instant pages go to instantScreen and are not pushed on the stack, the same as in
        // depths.
        if (page->isInstant)
            menus->instantScreen = std::move(page);
        else
            menus->pages.push_back(std::move(page));
        // Three passes, so actions queued while an earlier pass runs are also processed.
        for (int pass = 0; pass < 3; ++pass)
            menus->processActions();
        if (Gui* shown = menus->currentPage())
            shown->draw(Color(1.0f, 1.0f, 1.0f, 1.0f), true);
        // The menus are destroyed here, so anything logged during teardown falls inside the
        // caller's log capture.
        menus.reset();
    }

    std::unique_ptr<GuiManager> menus;
    std::map<std::string, Page> pages;
};

TEST_F(PageLintTest, EveryPageBuildsAndLoadsWithoutAComplaint) {
    const struct {
        const char* who;
        bool signedIn;
    } cases[] = {{"nobody signed in", false}, {"a player signed in", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Runs after the anonymous case, so each case sees a different set of reachable pages.
        if (c.signedIn)
            signIn();
        const std::map<std::string, int> reached = depths(pages, c.signedIn);
        for (const auto& [name, depth] : reached) {
            SCOPED_TRACE(name);
            // A linked page that is not in the datafile stops this case here.
            ASSERT_TRUE(pages.count(name)) << "opened but not in the datafile";
            // Fresh captures per page, so each page is judged only by what it logged itself.
            LogCapture game(gameLog);
            LogCapture errors(errorLog);
            open(name);
            std::vector<std::string> all = game.lines();
            const std::vector<std::string> more = errors.lines();
            all.insert(all.end(), more.begin(), more.end());
            for (const std::string& line : all) {
                EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
                EXPECT_EQ(line.find("smartParse:"), std::string::npos) << line;
                EXPECT_EQ(line.find("not found"), std::string::npos) << line;
            }
            // The raw log must contain the exact "Page: <name>" line followed by a newline.
            EXPECT_NE(game.raw().find("Page: " + name + "\n"), std::string::npos)
                << "no marker on load";
        }
    }
}

TEST_F(PageLintTest, EveryLineIsReadTheWayItWasMeant) {
    const std::set<std::string> known(elementWords.begin(), elementWords.end());
    // key= alone, key="" and "key=" all leave the key at its default.
    const std::regex emptyValue(
        R"re((^|\s)[A-Za-z0-9_]+=(""|\s|$)|(^|\s)"[A-Za-z0-9_]+="(\s|$))re");
    for (const auto& [name, page] : pages) {
        for (const PageLine& line : page.lines) {
            SCOPED_TRACE(name + " line " + std::to_string(line.number) + ": " + line.raw);
            EXPECT_FALSE(std::regex_search(line.raw, emptyValue)) << "an empty value is dropped";
            if (line.word == "Window")
                continue;
            EXPECT_TRUE(known.count(line.word)) << "no such element";
            for (const std::string& key : listenerKeys) {
                // A listener key written before the numbers ends up in `own` and is never carried.
                EXPECT_FALSE(line.own.count(key)) << key << " before the numbers does nothing";
            }
            for (const auto& [key, value] : line.carried) {
                const bool action =
                    std::find(listenerKeys.begin(), listenerKeys.end(), key) != listenerKeys.end();
                EXPECT_TRUE(action || windowKeys.count(key))
                    << key << " after the numbers never reaches the widget";
            }
            EXPECT_TRUE(line.numbers == 0 || line.numbers == 4)
                << "carried actions are read only after all four numbers";
            if (line.word == "Text" && line.own.count("text")) {
                // The check is made after escapes, so an escaped newline inside a text is caught.
                EXPECT_EQ(line.own.at("text").find('\n'), std::string::npos)
                    << "a text is drawn as one line";
            }
        }
    }
}

TEST_F(PageLintTest, EveryNameAPageUsesExists) {
    const std::set<std::string> sounds = soundNames();
    for (const auto& [name, page] : pages) {
        for (const PageLine& line : page.lines) {
            SCOPED_TRACE(name + " line " + std::to_string(line.number) + ": " + line.raw);
            for (const std::string& action : Page::actionsOf(line)) {
                EXPECT_TRUE(actionTable.count(action)) << "unknown action " << action;
                EXPECT_FALSE(gameOnlyActions.count(action)) << action << " is play's to queue";
            }
            for (const auto& [key, value] : line.own) {
                // "logic" on its own is already in targetKeys, so this only adds longer keys such
                // as "logic2". Any key that starts with syncValueWith counts.
                const bool numbered = (key.compare(0, 5, "logic") == 0 && key.size() > 5) ||
                                      (key.compare(0, 13, "syncValueWith") == 0);
                if (targetKeys.count(key) || numbered) {
                    EXPECT_TRUE(page.named(value)) << key << "=" << value << " is not on the page";
                }
                if (soundKeys.count(key)) {
                    EXPECT_TRUE(sounds.count(value)) << "no sound " << value;
                }
                if (key == "guiname" || key == "loginPage") {
                    EXPECT_TRUE(pages.count(value)) << "no page " << value;
                }
                if (key == "levelset" || key == "levelSet" || key == "level") {
                    // The value is looked up as a whole object path in the datafile.
                    EXPECT_TRUE(objectExists(value)) << "no level or set " << value;
                }
            }
            if (line.word == "Image") {
                // An image's pictures are looked up with a number appended. This requires the
                // object named by src plus "0".
                EXPECT_TRUE(objectExists(line.own.at("src") + "0")) << "no picture";
            }
            if (line.own.count("activationAction") &&
                line.own.at("activationAction") == "smartParse") {
                // Each line of the command is read as widget.attribute followed by the rest. A
                // command without a dot ends the whole check.
                std::istringstream script(line.own.at("command"));
                for (std::string command; std::getline(script, command);) {
                    const auto dot = command.find('.');
                    ASSERT_NE(dot, std::string::npos) << command;
                    const std::string widget = command.substr(0, dot);
                    const std::string rest = command.substr(dot + 1);
                    const std::string attribute = rest.substr(0, rest.find(' '));
                    EXPECT_TRUE(lettersAndDigits(widget)) << command;
                    EXPECT_TRUE(lettersAndDigits(attribute)) << command;
                    EXPECT_TRUE(page.named(widget)) << command;
                }
            }
        }
    }
}

TEST_F(PageLintTest, ThePagesUseEveryElementAndActionAndAreAllReached) {
    std::set<std::string> words;
    std::set<std::string> actions;
    bool backToFirst = false;
    for (const auto& [name, page] : pages) {
        for (const PageLine& line : page.lines) {
            words.insert(line.word);
            for (const std::string& action : Page::actionsOf(line)) {
                actions.insert(action);
                // Only prevcount -1 counts as the way back; a previous action with any other count
                // does not.
                if (action == "previous" && line.own.count("prevcount") &&
                    line.own.at("prevcount") == "-1")
                    backToFirst = true;
            }
        }
    }
    for (const std::string& word : elementWords) {
        // A std::set count is only 0 or 1. This requires each word to be used, and requires the
        // unused words to stay unused.
        EXPECT_EQ(words.count(word), unusedWords.count(word) ? 0u : 1u) << word;
    }
    // Every interpreter action must appear on some page, except the ones only play queues.
    for (const std::string& action : actionTable)
        if (!gameOnlyActions.count(action)) {
            EXPECT_TRUE(actions.count(action)) << action << " is on no page";
        }
    EXPECT_TRUE(backToFirst) << "no way back to the first page";

    const std::map<std::string, int> reached = depths(pages, true);
    for (const auto& [name, page] : pages) {
        EXPECT_TRUE(reached.count(name) || gameOnlyPages.count(name))
            << name << " cannot be reached from gui/entry";
    }
    // After a set the game goes back two pages: the list must not be one of the first two.
    ASSERT_TRUE(reached.count("gui/levels"));
    // At depth 3 or more, two pages lie below the list on the stack, so going back two pages after
    // a set stays within the menus.
    EXPECT_GE(reached.at("gui/levels"), 3);
    // Before anyone plays, only the way to make a player is open.
    const std::map<std::string, int> open = depths(pages, false);
    EXPECT_TRUE(open.count("gui/newprofile"));
    EXPECT_FALSE(open.count("gui/main"));
}

TEST_F(PageLintTest, TheWidgetsKeepTheSizesAndRulesTheirPicturesNeed) {
    for (const auto& [name, page] : pages) {
        for (const PageLine& line : page.lines) {
            SCOPED_TRACE(name + " line " + std::to_string(line.number) + ": " + line.raw);
            const int w = line.rect[2];
            const int h = line.rect[3];
            auto own = [&](const char* key) {
                return line.own.count(key) ? line.own.at(key) : std::string();
            };
            if (line.word == "LevelSelector" || line.word == "ProfileSelector" ||
                line.word == "BonusSelector") {
                // Selectors are checked for a width of exactly 300 and at least 150 of height.
                EXPECT_EQ(w, 300);
                // Two rows of 75: the track has room to move and the arrows, a third of the
                // height a step, go more than half a row.
                EXPECT_GE(h, 150);
            }
            if (line.word == "LevelSelector") {
                EXPECT_TRUE(line.own.count("levelset")) << "the list reads levelset";
            }
            if (line.word == "Thumbnail") {
                EXPECT_EQ(w, 200);
                EXPECT_EQ(h, 150);
            }
            if (line.word == "Slider") {
                // The part past 102 pixels must be a whole number of 16-pixel steps: 134 passes,
                // 140 fails.
                EXPECT_TRUE(w > 102 && (w - 102) % 16 == 0) << "width " << w;
            }
            if (line.word == "Timer") {
                EXPECT_FALSE(own("action").empty()) << "a timer without an action";
            }
            if (line.word == "Primitive") {
                EXPECT_TRUE(page.instant) << "shapes are drawn on the screen, not the page";
            }
            // Actions carried on from a line above reach every later widget the pointer can
            // hit: what they read must be there.
            const bool hit = line.numbers == 4 && w > 0 && h > 0;
            for (const std::string& action : Page::actionsOf(line)) {
                if (hit && action == "runLogic") {
                    EXPECT_TRUE(line.own.count("logic")) << "runLogic with no logic to run";
                }
                if (hit && action == "playSound") {
                    EXPECT_TRUE(line.own.count("sound")) << "playSound with no sound";
                }
                // setLevelSet and the profile actions are checked on every line, hit or not.
                if (action == "setLevelSet") {
                    EXPECT_TRUE(line.own.count("levelSet")) << "the action reads levelSet";
                }
                if (profileActions.count(action)) {
                    EXPECT_EQ(own("require"), "curProfile") << action;
                }
            }
            if (line.word == "Input" && own("special") == "password") {
                // Follows every syncValueWith key of a password input. Each target must exist and
                // be neither a Text nor an Input. None of the target's actions may be out.
                for (const auto& [key, target] : line.own) {
                    if (key.compare(0, 13, "syncValueWith") != 0)
                        continue;
                    const PageLine* to = page.named(target);
                    ASSERT_TRUE(to);
                    EXPECT_TRUE(to->word != "Text" && to->word != "Input")
                        << "a password shown on " << target;
                    for (const std::string& action : Page::actionsOf(*to)) {
                        EXPECT_NE(action, "out") << "a password written to the log";
                    }
                }
            }
        }
    }
}

// The boxes and fields whose wiring bites only when played: a box that flips the quick help
// must start from the player's setting, and not from a profile test that fires at build.
TEST_F(PageLintTest, TheProfileAndOptionWiringHoldsTogether) {
    for (const auto& [name, page] : pages) {
        // All of the page's actions are gathered before the per-line checks, so the mute rule
        // below looks at the page as a whole.
        std::set<std::string> pageActions;
        for (const PageLine& line : page.lines)
            for (const std::string& action : Page::actionsOf(line))
                pageActions.insert(action);
        for (const PageLine& line : page.lines) {
            SCOPED_TRACE(name + " line " + std::to_string(line.number) + ": " + line.raw);
            auto own = [&](const char* key) {
                return line.own.count(key) ? line.own.at(key) : std::string();
            };
            std::vector<std::string> runs = Page::actionsOf(line);
            // A checkbox also counts the actions of the widgets its onCheck and onUncheck name,
            // because checking runs them.
            for (const char* key : {"onCheck", "onUncheck"})
                if (const PageLine* target = page.named(own(key)))
                    for (const std::string& action : Page::actionsOf(*target))
                        runs.push_back(action);
            const bool flipsQuickHelp =
                std::find(runs.begin(), runs.end(), "toggleQuickHelp") != runs.end();
            if (line.word == "CheckBox" && flipsQuickHelp) {
                // The raw line is searched for the exact text, so a spelling with different
                // spacing fails.
                EXPECT_NE(line.raw.find("checked=profile::showQuickHelp"), std::string::npos);
                EXPECT_FALSE(line.own.count("checkIfProfileVar"));
            }
            if (line.word == "CheckBox" && own("radioGroup") == "difficulty") {
                EXPECT_EQ(own("checkIfProfileVar"), "difficulty");
            }
            if (line.word == "Input") {
                // An input names a player when its own enterAction creates a profile, or when a
                // widget it syncs to creates or renames one.
                bool namesAPlayer = own("enterAction") == "createProfile";
                for (const auto& [key, target] : line.own)
                    if (key.compare(0, 13, "syncValueWith") == 0)
                        if (const PageLine* to = page.named(target))
                            for (const std::string& action : Page::actionsOf(*to))
                                namesAPlayer |=
                                    action == "createProfile" || action == "renameProfile";
                if (namesAPlayer) {
                    EXPECT_EQ(own("restrictTo"), nameCharacters);
                }
            }
            if (line.own.count("onProfileExists")) {
                EXPECT_TRUE(leadsToText(page, own("onProfileExists"),
                                        "That name is taken or cannot be used."));
            }
            if (own("require") == "password") {
                // The widget named by onAccept must have special=enter and an activationAction of
                // load.
                const PageLine* accept = page.named(own("onAccept"));
                ASSERT_TRUE(accept) << "a password with nowhere to go";
                EXPECT_EQ(accept->own.count("special") ? accept->own.at("special") : "", "enter");
                EXPECT_EQ(accept->own.count("activationAction") ? accept->own.at("activationAction")
                                                                : "",
                          "load");
                EXPECT_TRUE(page.named(own("onFail"))) << "a wrong password says nothing";
            }
        }
        // A page that toggles mute must also apply the profile somewhere on the page.
        if (pageActions.count("toggleMute")) {
            EXPECT_TRUE(pageActions.count("applyProfile")) << name << ": mute is never heard";
        }
    }
}

// The password page's save goes into a profiles folder that has become a file: the player is
// told the profile was not saved, never that the password is kept; the page and the profile
// in memory go back to the old password, which the next save keeps on file.
TEST_F(PageLintTest, ThePasswordPageSaysSoWhenItsSaveFails) {
    signIn();
    // The path is read before any save is blocked, because the warning and the final load both use
    // it.
    const std::string path = currentProfile->path;
    menus = std::make_unique<GuiManager>();
    menus->pages.push_back(std::make_unique<Gui>("gui/player", &gameData, AttributeMap()));
    Gui& page = *menus->currentPage();
    // Processes the page's load actions before its widgets are looked up.
    for (int pass = 0; pass < 3; ++pass)
        menus->processActions();
    Widget* const set = page.findWidget("name", "passwordSet");
    Widget* const message = page.findWidget("name", "message");
    ASSERT_TRUE(set && message);

    ASSERT_NO_FATAL_FAILURE(blockProfiles());
    // Typed twice, as the two fields hand it on to the logic.
    for (const auto& widget : page.widgets)
        if (widget->attributes["special"] == "password")
            widget->attributes["value"] = "changed";
    set->attributes["value"] = "changed";
    set->attributes["confirm"] = "changed";
    LogCapture errors(errorLog);
    page.pushAction("setPassword", set);
    for (int pass = 0; pass < 3; ++pass)
        menus->processActions();
    EXPECT_EQ(message->attributes["text"], "Your profile could not be saved.");
    EXPECT_NE(errors.raw().find("Warning, unable to write the profile " + path), std::string::npos)
        << errors.raw();
    // After the failed save, the profile in memory still accepts the old password.
    EXPECT_TRUE(currentProfile->checkPassword("secret"));
    Widget* const ask = page.findWidget("special", "usePassword");
    ASSERT_TRUE(ask);
    // The use-password box still shows the player as having a password.
    EXPECT_EQ(ask->attributes["checked"], "1");
    // The menus are destroyed before the folder is put back, so nothing they do at teardown
    // reaches the real folder.
    menus.reset();

    ASSERT_NO_FATAL_FAILURE(unblockProfiles());
    // With the folder restored, this save writes what is now in memory, and the load after it
    // checks that the old password is what reached the file.
    ASSERT_TRUE(currentProfile->save(path)) << "the save at shutdown";
    Profile onDisk;
    ASSERT_TRUE(onDisk.load(path));
    EXPECT_TRUE(onDisk.checkPassword("secret"));
}

// The options page over a profiles folder that has become a file: OK says the choices could
// not be saved and shows them taken back; Cancel still leads out of the page.
TEST_F(PageLintTest, TheOptionsPageLetsThePlayerOutWhenItsSaveFails) {
    signIn();
    menus = std::make_unique<GuiManager>();
    menus->pages.push_back(std::make_unique<Gui>("gui/main", &gameData, AttributeMap()));
    // The main page sits under the options page, so leaving the options page has a page to go back
    // to.
    menus->pages.push_back(std::make_unique<Gui>("gui/options", &gameData, AttributeMap()));
    Gui& page = *menus->currentPage();
    for (int pass = 0; pass < 3; ++pass)
        menus->processActions();
    Widget* const message = page.findWidget("name", "message");
    Widget* mute = nullptr;
    Widget* ok = nullptr;
    Widget* cancel = nullptr;
    Widget* before = nullptr;
    // The label's text identifies the checkbox: the mute box is whichever widget came just before
    // "No sound".
    for (const auto& widget : page.widgets) {
        // The box comes just before its label.
        if (widget->attributes["text"] == "No sound")
            mute = before;
        before = widget.get();
        if (widget->attributes["text"] == "OK")
            ok = widget.get();
        if (widget->attributes["text"] == "Cancel")
            cancel = widget.get();
    }
    ASSERT_TRUE(message) << "message";
    ASSERT_TRUE(mute) << "mute";
    ASSERT_TRUE(ok) << "ok";
    ASSERT_TRUE(cancel) << "cancel";

    ASSERT_NO_FATAL_FAILURE(blockProfiles());
    mute->attributes["checked"] = "1";
    page.pushAction("toggleMute", mute);
    // The toggle is queued ahead of the apply, the same order the page's own widgets would queue
    // them.
    page.pushAction("applyProfile", ok);
    for (int pass = 0; pass < 3; ++pass)
        menus->processActions();
    EXPECT_EQ(message->attributes["text"], "Could not be saved.");
    // The failed save takes the choice back: mute stays off in the profile, and the box shows as
    // unchecked.
    EXPECT_FALSE(currentProfile->mute);
    EXPECT_EQ(mute->attributes["checked"], "0");
    // The page is not popped, so the message stays on screen.
    EXPECT_EQ(menus->popOnArrival, false) << "the page stays to say so";

    page.pushAction("revertToTempProfile", cancel);
    for (int pass = 0; pass < 3; ++pass)
        menus->processActions();
    EXPECT_TRUE(menus->popOnArrival) << "Cancel leaves the page";
    menus.reset();
    ASSERT_NO_FATAL_FAILURE(unblockProfiles());
}

} // namespace

namespace {

// A page rests in the middle of the 640x480 screen: its frame, title bar and widgets must all
// be seen, and on a framed page nothing touches the walls.
TEST_F(PageLintTest, EveryPageFitsTheScreenInsideItsFrame) {
    // The widest player name and totals are used, so text that depends on the profile is measured
    // at its largest.
    signInWidest();
    for (const auto& entry : pages) {
        const std::string& name = entry.first;
        SCOPED_TRACE(name);
        Gui page(name, &gameData, AttributeMap());
        // The frame is centred on the screen: a page 400 wide starts at x 120.
        const int ox = (640 - page.w) / 2;
        const int oy = (480 - page.h) / 2;
        EXPECT_TRUE(inside(Box{ox, oy, ox + page.w, oy + page.h}, designScreen)) << "the frame";
        if (page.hasBox() && !page.title.empty()) {
            const int tw = defaultFont()->textWidth(page.title);
            // The bar is centred over the frame and ends at the frame's top edge.
            const int left = ox + page.w / 2 - tw / 2 - titleBarEnd;
            const Box bar{left, oy - titleBarHeight, left + tw + 2 * titleBarEnd, oy};
            EXPECT_TRUE(inside(bar, designScreen)) << "the title bar " << bar;
        }
        const int edge = wall + padding;
        // In page coordinates: the wall plus the padding, 28 pixels in from every side.
        const Box room{edge, edge, page.w - edge, page.h - edge};
        // Counts widgets, not text lines, so the number in messages is the widget's position in
        // the page's list.
        int line = 0;
        for (const auto& widget : page.widgets) {
            ++line;
            if (auto* shape = dynamic_cast<widgets::Primitive*>(widget.get())) {
                // Shapes are drawn on the screen itself.
                const int x = whole(*shape, "x1");
                const int y = whole(*shape, "y1");
                const Box drawn{x, y, x + whole(*shape, "width"), y + whole(*shape, "height")};
                EXPECT_TRUE(inside(drawn, designScreen)) << "a shape at " << drawn;
                continue;
            }
            const std::optional<Box> drawn = drawnBox(*widget);
            if (!drawn)
                continue;
            std::ostringstream what;
            what << "widget " << line << " (" << widget->attributes["text"]
                 << widget->attributes["src"] << ") at " << *drawn;
            // Every drawn widget must stay on the screen once moved by the frame's offset. Only
            // framed pages also keep it inside the room.
            EXPECT_TRUE(inside(moved(*drawn, ox, oy), designScreen))
                << what.str() << " leaves the screen";
            if (page.hasBox()) {
                EXPECT_TRUE(inside(*drawn, room))
                    << what.str() << " is not " << padding << " pixels inside the frame";
            }
        }
    }
}

} // namespace
