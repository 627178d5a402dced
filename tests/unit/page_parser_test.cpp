// Pages read from their text: widgets, rectangles, carried actions, window settings, values
// replaced by settings, profile values and page variables.
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "media/data_file.hpp"
#include "support/log_capture.hpp"
#include "support/page_fixture.hpp"
#include "support/temp_folder.hpp"

#include <functional>

namespace {

using Rect = Widget::Rect;

// Checks each field on its own, so a failure names the field that differs.
void expectRect(const Rect& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
}

// For each widget in line order, gives the click action of the last listener bound to it, or "-"
// when it has none. This tells a missing listener apart from an empty action.
std::vector<std::string> clickActions(const Gui& page) {
    std::vector<std::string> all;
    for (const auto& widget : page.widgets) {
        std::string action = "-";
        for (const ActionListener& listener : page.listeners) {
            if (listener.widget == widget.get())
                action = listener.clickAction;
        }
        all.push_back(action);
    }
    return all;
}

using PageParserTest = PageTest;

TEST_F(PageParserTest, LinesBecomeWidgetsAsTheirTextSays) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(Gui&)> check;
    } cases[] = {
        {"three numbers: the fourth keeps its start, the carried tokens go unread",
         "Probe text=Play 10 20 200 clickAction=load\nProbe 0 0 5 5",
         [](Gui& page) {
             // The height keeps the widget's own starting value of 64, and no listener is made.
             expectRect(probe(page, 0).drawRect, 10, 20, 200, 64);
             EXPECT_EQ(probe(page, 0).attributes["text"], "Play");
             EXPECT_EQ(clickActions(page), (std::vector<std::string>{"-", "-"}));
         }},
        {"a minus sign cannot start x", "Probe src=a -10 20 30 40",
         [](Gui& page) {
             // "-10" is neither a number nor an attribute, so the numbers start at 20 and the
             // height again stays 64.
             expectRect(probe(page, 0).drawRect, 20, 30, 40, 64);
             EXPECT_EQ(probe(page, 0).attributes.count("-10"), 0u);
             EXPECT_EQ(probe(page, 0).attributes["src"], "a");
         }},
        {"actions carry from line to line and are only replaced",
         "Probe 0 0 9 9 clickAction=load\nProbe 0 0 9 9\nProbe 0 0 9 9 clickAction=back\n"
         "Probe 1 1 1 1",
         [](Gui& page) {
             EXPECT_EQ(clickActions(page),
                       (std::vector<std::string>{"load", "load", "back", "back"}));
         }},
        {"an action before the numbers is an ordinary attribute", "Probe clickAction=play 0 0 9 9",
         [](Gui& page) {
             EXPECT_TRUE(page.listeners.empty());
             EXPECT_EQ(probe(page, 0).attributes["clickAction"], "play");
         }},
        {"flipX 0 flips the drawing x only; a blank value keeps the page's flip",
         "Probe flipX=0 30 0 9 9\nProbe \"flipX= \" 7 0 1 1\nProbe 8 0 1 1",
         [](Gui& page) {
             // flipX=0 negates only the drawing x, 30 → -30. The hit x stays 30.
             EXPECT_EQ(probe(page, 0).drawRect.x, -30);
             EXPECT_EQ(probe(page, 0).hitRect.x, 30);
             EXPECT_EQ(probe(page, 1).drawRect.x, -7);
             // A line with no flipX key does not inherit the flip: 8 stays 8.
             EXPECT_EQ(probe(page, 2).drawRect.x, 8);
         }},
        {"a blank flipX with none before flips nothing", "Probe \"flipX= \" 7 0 1 1",
         [](Gui& page) { EXPECT_EQ(probe(page, 0).drawRect.x, 7); }},
        {"xcol and friends set the hit rectangle absolutely",
         "Probe xcol=5 ycol=6 wcol=7 hcol=x8 30 40 50 60",
         [](Gui& page) {
             expectRect(probe(page, 0).drawRect, 30, 40, 50, 60);
             // "x8" cannot be read, so the hit height keeps the drawing height of 60.
             expectRect(probe(page, 0).hitRect, 5, 6, 7, 60);
         }},
        {"escapes: a line break inside quotes, white space outside, kept at the line's end",
         "Probe \"text=a\\nb\" x=c\\nd t=e\\tf 1 2 3 4\nProbe end=z\\n",
         [](Gui& page) {
             EXPECT_EQ(probe(page, 0).attributes["text"], "a\nb");
             // Outside quotes "\n" acts as white space and ends the value, so "c\nd" keeps only
             // "c".
             EXPECT_EQ(probe(page, 0).attributes["x"], "c");
             EXPECT_EQ(probe(page, 0).attributes["t"], "e");
             expectRect(probe(page, 0).drawRect, 1, 2, 3, 4);
             // At the very end of the text the escape keeps its letter: "z\n" becomes "zn".
             EXPECT_EQ(probe(page, 1).attributes["end"], "zn");
         }},
        {"a carriage return is white space", "Probe k=v 1 2 3 4\r\nProbe k=w\r\n",
         [](Gui& page) {
             EXPECT_EQ(probe(page, 0).attributes["k"], "v");
             expectRect(probe(page, 0).drawRect, 1, 2, 3, 4);
             EXPECT_EQ(probe(page, 1).attributes["k"], "w");
         }},
        {"the last of two hasFocus lines wins",
         "Probe name=a hasFocus=1 0 0 9 9\nProbe name=b hasFocus=1 0 0 9 9",
         [](Gui& page) {
             EXPECT_FALSE(probe(page, 0).hasFocus);
             EXPECT_TRUE(probe(page, 1).hasFocus);
             EXPECT_EQ(page.focused, &probe(page, 1));
         }},
        {"OnLoad lines queue their actions in line order, an empty one too",
         "OnLoad activationAction=a\nProbe 0 0 1 1\nOnLoad\nOnLoad activationAction=b",
         [](Gui& page) {
             // Even the action from the OnLoad line before any widget has the first widget as its
             // source.
             EXPECT_EQ(queued(page), (std::vector<std::string>{"a", "", "b"}));
             EXPECT_EQ(page.actions.front().source, page.widgets.front().get());
         }},
        {"unknown words, remarks and blank lines make nothing",
         "Label text=x 0 0 1 1\n# remark\n\n   \nlogic 0 0 1 1\nLogic name=l\nProbe 0 0 1 1",
         [](Gui& page) {
             // "Label" and lowercase "logic" are unknown words. Only "Logic" and "Probe" make
             // widgets.
             ASSERT_EQ(page.widgets.size(), 2u);
             EXPECT_EQ(page.widgets.front()->attributes["name"], "l");
         }},
        {"a key with nothing after = keeps the constructor's value",
         "Probe rolloverCursor= k= 0 0 1 1",
         [](Gui& page) {
             EXPECT_EQ(probe(page, 0).attributes["rolloverCursor"], "GUI/CURSOR/ROLLOVER/");
             EXPECT_EQ(probe(page, 0).attributes.count("k"), 0u);
         }},
        {"a number too big to read stops the numbers there",
         "Probe 99999999999 5 6 7 clickAction=x\nProbe 1 2 99999999999 7",
         [](Gui& page) {
             // An unreadable number stops the reading. The rest of the line, clickAction included,
             // is not read, and the dimensions not reached stay 0, with the height at 64.
             expectRect(probe(page, 0).drawRect, 0, 0, 0, 64);
             EXPECT_TRUE(page.listeners.empty());
             expectRect(probe(page, 1).drawRect, 1, 2, 0, 64);
         }},
        {"no Window line: no box, not instant, white, 440 x 280", "Probe 0 0 1 1",
         [](Gui& page) {
             EXPECT_FALSE(page.hasBox());
             EXPECT_FALSE(page.isInstant);
             // The channels summing to 4 means all four are 1.0, opaque white.
             EXPECT_EQ(page.colour.r + page.colour.g + page.colour.b + page.colour.a, 4.0f);
             EXPECT_EQ(page.w, 440);
             EXPECT_EQ(page.h, 280);
             EXPECT_EQ(page.x, 100);
             EXPECT_EQ(page.y, 100);
         }},
        {"an instant Window is clear black; every later widget gets a listener",
         "Window isInstant=1 w=300 h=x title=\"Hi there\" 5 6\nProbe 0 0 1 1",
         [](Gui& page) {
             EXPECT_TRUE(page.isInstant);
             EXPECT_TRUE(page.hasBox());
             EXPECT_EQ(page.colour.r + page.colour.g + page.colour.b + page.colour.a, 0.0f);
             EXPECT_EQ(page.w, 300);
             // "h=x" cannot be read, so the height keeps its default of 280.
             EXPECT_EQ(page.h, 280);
             EXPECT_EQ(page.title, "Hi there");
             EXPECT_EQ(clickActions(page), (std::vector<std::string>{""}));
         }},
        {"box=off works only before a box is set",
         "Window box=off r=0.5 a=0.25\nWindow box=on\nWindow box=off",
         [](Gui& page) {
             // The first box=off comes before any box and is not kept; box=on then sets one, and
             // the last box=off cannot remove it. The colour values of the first line stay.
             EXPECT_TRUE(page.hasBox());
             EXPECT_FLOAT_EQ(page.colour.r, 0.5f);
             EXPECT_FLOAT_EQ(page.colour.a, 0.25f);
         }},
        {"box=off alone leaves the page without a box", "Window box=off",
         [](Gui& page) { EXPECT_FALSE(page.hasBox()); }},
        {"places and sizes beyond any screen are taken as the nearest within reach",
         "Window w=2147483647 x=-99999 y=32767\nProbe xcol=-2147483648 5 2000000000 40 -32768",
         [](Gui& page) {
             // Values are clamped to ±32767, and -2147483648 and -32768 become -32767, not -32768.
             EXPECT_EQ(page.w, 32767);
             EXPECT_EQ(page.x, -32767);
             EXPECT_EQ(page.y, 32767);
             expectRect(probe(page, 0).drawRect, 5, 32767, 40, -32767);
             expectRect(probe(page, 0).hitRect, -32767, 32767, 40, -32767);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = build(c.text);
        // Building a page makes it the active page.
        EXPECT_EQ(activeGui, page.get());
        c.check(*page);
    }
}

TEST_F(PageParserTest, EveryWidgetRefreshesOnceInLineOrderAfterTheWholePage) {
    Gui page;
    std::istringstream in("Probe name=a 0 0 1 1\nProbe name=b 0 0 1 1\nProbe name=c");
    // The third line has no numbers, yet its widget still refreshes.
    page.parse(in, {});
    EXPECT_EQ(events(), (std::vector<std::string>{"a:refresh", "b:refresh", "c:refresh"}));
}

TEST_F(PageParserTest, ValuesNamingSettingsProfileValuesOrVariablesAreReplacedInChain) {
    settings.musicVolume = 0.5f;
    settings.mute = false;
    settings.particleEffects = false;
    const AttributeMap variables = {{"level", "levels/1/01"}, {"0", "zero"}, {"3", "three"}};
    const char* text = "Probe a=settings::musicVolume b=settings::mute c=profile::difficulty "
                       "d=level e=settings::particleEffects f=settings::nothing 0 0 1 1";

    auto nobody = build(text, variables);
    auto& widget = probe(*nobody, 0);
    EXPECT_EQ(widget.attributes["a"], "0.5");
    // Replacement chains: mute false reads as "0", and the variable "0" then gives "zero".
    EXPECT_EQ(widget.attributes["b"], "zero");
    // With no profile signed in, a profile:: value stays literal.
    EXPECT_EQ(widget.attributes["c"], "profile::difficulty");
    EXPECT_EQ(widget.attributes["d"], "levels/1/01");
    EXPECT_EQ(widget.attributes["e"], "zero");
    EXPECT_EQ(widget.attributes["f"], "settings::nothing");

    currentProfile = std::make_unique<Profile>();
    currentProfile->difficulty = 3;
    currentProfile->particleEffects = true;
    auto signedIn = build(text, variables);
    EXPECT_EQ(probe(*signedIn, 0).attributes["c"], "three");
    // A signed-in profile's particleEffects value replaces the setting's. "1" names no variable,
    // so the chain stops there.
    EXPECT_EQ(probe(*signedIn, 0).attributes["e"], "1");
    currentProfile.reset();
}

TEST_F(PageParserTest, APageComesOnlyFromADataObjectAndIsActiveEvenWhenMissing) {
    TempFolder folder;
    useAsMenuData(folder / "game.dat",
                  {datafileFolder("gui", {textObject("menu", "Window title=Menu\nProbe 0 0 1 1"),
                                          pictureObject("picture", 2, 2, 0, 0, 0),
                                          datafileFolder("folder", {textObject("x", "Window")}),
                                          moduleObject("module", "tune")})});
    // Only the text object under the page's name yields a page.
    Gui menu("gui/menu", &gameData, {});
    EXPECT_EQ(menu.name, "gui/menu");
    EXPECT_EQ(menu.title, "Menu");
    EXPECT_EQ(menu.widgets.size(), 1u);
    for (const char* name : {"gui/missing", "gui/picture", "gui/folder", "gui/module"}) {
        SCOPED_TRACE(name);
        LogCapture errors(errorLog);
        Gui page(name, &gameData, {});
        // Another kind of object under a page's name is told apart from a missing page.
        EXPECT_EQ(errors.raw().find("\"" + std::string(name) + "\" in datafile") !=
                      std::string::npos,
                  std::string(name) != "gui/missing")
            << errors.raw();
        EXPECT_EQ(activeGui, &page);
        EXPECT_TRUE(page.widgets.empty());
        EXPECT_EQ(page.title, "");
        EXPECT_FALSE(page.hasBox());
    }
}

TEST_F(PageParserTest, QueueAndLookUp) {
    auto page = build("Probe name=a 0 0 1 1\nProbe name=b kind=x 0 0 1 1\nProbe name=c kind=x");
    Widget* source = &probe(*page, 2);
    // Popping an empty queue gives "" and leaves the source pointer as it was.
    EXPECT_EQ(page->popAction(&source), "");
    EXPECT_EQ(source, &probe(*page, 2));
    // findWidget returns the first match in line order, so b is returned rather than c.
    EXPECT_EQ(page->findWidget("kind", "x"), &probe(*page, 1));
    EXPECT_EQ(probe(*page, 0).attributes.count("kind"), 0u);
    EXPECT_EQ(page->findWidget("name", "zz"), nullptr);

    auto other = build("Probe name=o 0 0 1 1");
    page->pushAction("mine", &probe(*page, 0));
    page->pushAction("theirs", &probe(*other, 0));
    page->pushAction("winGame", nullptr);
    // Only actions whose source belongs to the other page are dropped, and an action with a null
    // source stays.
    page->dropActionsFrom(*other);
    EXPECT_EQ(queued(*page), (std::vector<std::string>{"mine", "winGame"}));
    // The queue is first in, first out, and popping reports each action's source.
    EXPECT_EQ(page->popAction(&source), "mine");
    EXPECT_EQ(source, &probe(*page, 0));
    page->clearActions();
    EXPECT_FALSE(page->pollActions());
}

} // namespace
