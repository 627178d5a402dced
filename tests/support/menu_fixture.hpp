// The menu state on a small datafile: framed pages, a font, cursors, a recording renderer,
// scripted input, a clock whose rests pass, and screens that end at once with a chosen result.
#pragma once

#include "core/frame_loop.hpp"
#include "core/profile.hpp"
#include "core/log_channel.hpp"
#include "game/board.hpp"
#include "gui/state_factories.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "screens/gui_manager.hpp"
#include "support/page_fixture.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

// A screen that ends on its first tick with the next scripted result.
class ScriptedScreen : public GuiState {
public:
    ScriptedScreen(FakeClock& clock, int result) : clock(clock), value(result) {}
    void draw() override { clock.advance(25); }
    LogicResult logic(StateRunner&) override { return LogicResult::endLoop; }
    int result() override { return value; }
    FakeClock& clock;
    int value;
};

// Folders nest by the "/" in each object's name.
inline std::vector<DatafileObject> nest(const std::vector<DatafileObject>& flat) {
    std::vector<DatafileObject> root;
    for (DatafileObject object : flat) {
        std::vector<DatafileObject>* level = &root;
        std::string name = object.name;
        for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/')) {
            const std::string folder = name.substr(0, slash);
            name = name.substr(slash + 1);
            auto found = std::find_if(level->begin(), level->end(),
                                      [&](const DatafileObject& o) { return o.name == folder; });
            if (found == level->end()) {
                level->push_back(datafileFolder(folder, {}));
                found = std::prev(level->end());
            }
            level = &found->children;
        }
        object.name = name;
        level->push_back(object);
    }
    return root;
}

class MenuTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        std::vector<DatafileObject> flat = {
            textObject("gui/entry", "Window title=AAAA\nProbe name=e 10 10 50 50"),
            textObject("gui/second", "Window title=AA\nProbe name=s 10 10 50 50"),
            textObject("gui/small", "Window w=200 h=100\nProbe name=m 0 0 1 1"),
            textObject("gui/overlay", "Window isInstant=1 a=0.5 title=A\nProbe name=o 0 0 9 9"),
            textObject("gui/overlay2", "Window isInstant=1 title=AAA"),
            textObject("gui/notsaved", "Window isInstant=1 title=F\nProbe name=n 0 0 1 1"),
            textObject("gui/bare", "Window box=off title=A\nProbe name=b 0 0 1 1"),
            // A page that shows what the page variables it was built with hand it.
            textObject("gui/help", "Window title=A\nProbe name=h file=loadFromFile 0 0 1 1"),
            textObject("gui/login", "Window title=A\nProbe special=enter 0 0 1 1"),
            textObject("levels/one", "v3\nindex=1\n\n"),
            textObject("levels/two", "v3\nindex=2\n\n"),
            textObject("levelsets/two", "levels/one\nlevels/two\n"),
            pictureObject("gui/background/0", 8, 8, 1, 2, 3),
            pictureObject("gui/borders/hwall/0", 64, 16, 1, 2, 3),
            pictureObject("gui/borders/vwall/0", 16, 64, 1, 2, 3),
            pictureObject("gui/borders/corner/0", 64, 64, 1, 2, 3),
            pictureObject("gui/titlebar/left/0", 32, 36, 1, 2, 3),
            pictureObject("gui/titlebar/center/0", 32, 36, 1, 2, 3),
            pictureObject("gui/titlebar/right/0", 32, 36, 1, 2, 3),
            pictureObject("gui/cursor/0", 4, 4, 1, 2, 3),
            pictureObject("gui/cursor/hourglass/0", 4, 4, 1, 2, 3),
            pictureObject("gui/cursor/rollover/0", 4, 4, 1, 2, 3),
        };
        std::vector<DatafileObject> glyphs;
        for (const char c : std::string("AFps: 0123456789"))
            glyphs.push_back(pictureObject(std::to_string(int(c)), 10, 12, 255, 255, 255));
        std::vector<DatafileObject> objects = nest(flat);
        objects.push_back(fontFolder(glyphs));
        useAsMenuData(folder / "game.dat", objects);
        ASSERT_TRUE(gameData.load());
        // Glyphs made without a renderer would have no size.
        setCurrentRenderer(&recorder);
        loadDefaultFont();
        gameplayFactory() = [this](Circles* board) -> std::unique_ptr<GuiState> {
            boards.push_back(board);
            incomingAtStart.push_back(menus ? menus->incomingFrame.y : 0.0f);
            pagesAtStart.push_back(activeGui);
            const int result = results.empty() ? -1 : results.front();
            if (!results.empty())
                results.pop_front();
            return std::make_unique<ScriptedScreen>(restingClock, result);
        };
        editorFactory() = [this]() -> std::unique_ptr<GuiState> {
            ++editors;
            return std::make_unique<ScriptedScreen>(restingClock, 0);
        };
    }
    void TearDown() override {
        menus.reset();
        resetStateFactories();
        setCurrentRenderer(nullptr);
        clearDefaultFont();
        gameData.unloadAll();
        PageTest::TearDown();
    }

    // Built on the fixture's data, already faded in, every action going to `acted`.
    GuiManager& start() {
        menus = std::make_unique<GuiManager>();
        menus->actionHandler = [this](GuiManager&, const std::string& action, Widget*) {
            acted.push_back(action);
            if (onAction)
                onAction(action);
        };
        ticks(10);
        return *menus;
    }
    LogicResult tick() { return menus->logic(runner); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    std::unique_ptr<Gui> page(const std::string& name) {
        return std::make_unique<Gui>(name, &gameData, AttributeMap());
    }
    void queue(const std::string& action) { menus->currentPage()->pushAction(action, nullptr); }

    TempFolder folder;
    RestingClock restingClock;
    RecordingRenderer recorder;
    StateRunner runner;
    std::unique_ptr<GuiManager> menus;
    std::vector<std::string> acted;
    std::function<void(const std::string&)> onAction;
    std::deque<int> results;
    std::vector<Circles*> boards;
    std::vector<float> incomingAtStart;
    std::vector<Gui*> pagesAtStart;
    int editors = 0;
};

// The menus with the real action interpreter, widgets added to the current page by their
// attributes, and no current profile once a test ends.
class ActionTest : public MenuTest {
protected:
    void TearDown() override {
        (void)setCurrentProfile(nullptr);
        MenuTest::TearDown();
    }
    GuiManager& startReal() {
        // The frames are shared: the old menus must go before the new ones start.
        menus.reset();
        GuiManager& m = start();
        m.actionHandler = nullptr;
        return m;
    }
    Widget* add(std::initializer_list<std::pair<const std::string, std::string>> attributes) {
        auto widget = std::make_unique<Widget>();
        widget->attributes = attributes;
        Widget* raw = widget.get();
        menus->currentPage()->widgets.push_back(std::move(widget));
        return raw;
    }
    void run(const std::string& action, Widget* source) {
        menus->currentPage()->pushAction(action, source);
        menus->processActions();
    }
    // A current profile with this login password, not signed in yet.
    static void lockedWith(const std::string& password) {
        auto profile = std::make_unique<Profile>();
        ASSERT_TRUE(profile->setPassword(password));
        (void)setCurrentProfile(std::move(profile));
    }
};
