// Pages built from a few lines of text, with a test element that writes down what happens to
// it, scripted input and a fake clock.
#pragma once

#include "build_settings.hpp"
#include "gui/element_registry.hpp"
#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "support/fake_clock.hpp"
#include "support/scripted_input.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The element "Probe": starts at 0, 0, 0, 64 like an image button, notes every handler and
// refresh in `events` as "<name>:<event>", and may read one key a tick; with typesOnTick, its
// first tick puts that character in the scripted key buffer, as a key that comes mid-pass.
class ProbeWidget : public Widget {
public:
    ProbeWidget() : Widget(0, 0, 0, 64) {}

    bool onHover() override { return note("hover"); }
    bool onDrag() override { return note("drag"); }
    bool onLeave() override { return note("leave"); }
    bool onClick() override { return note("click"); }
    bool onRelease() override { return note("release"); }
    bool onTick() override {
        if (attributes.count("readsKeys") && screenSeam().keyPressed())
            keysRead.push_back(screenSeam().readKey() & 0xff);
        const auto late = attributes.find("typesOnTick");
        if (!typed && late != attributes.end() && !late->second.empty()) {
            typed = true;
            dynamic_cast<ScriptedInput&>(screenSeam()).type(late->second[0]);
        }
        return false;
    }
    void refresh() override { note("refresh"); }
    void draw(int originX, int originY, const Color& colour) override {
        drawn.push_back({originX, originY, colour});
    }

    bool note(const std::string& event) {
        events().push_back(attributes["name"] + ":" + event);
        return true;
    }
    static std::vector<std::string>& events() {
        static std::vector<std::string> all;
        return all;
    }

    struct Drawn {
        int originX;
        int originY;
        Color colour;
    };
    std::vector<Drawn> drawn;
    std::vector<int> keysRead;
    bool typed = false;
};

class PageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        registerElement("Probe", [] { return std::unique_ptr<Widget>(new ProbeWidget); });
    }
    void SetUp() override { ProbeWidget::events().clear(); }
    void TearDown() override {
        activeGui = nullptr;
        packfile_password(nullptr);
        // The pages read their objects into gameData singly; they go with the test.
        gameData.unloadAll();
    }
    // The objects become gameData, readable with the datafile password as the game reads it.
    static void useAsMenuData(const std::string& path, const std::vector<DatafileObject>& objects) {
        useAsGameData(path, objects);
        packfile_password(buildSettings::datafilePassword);
    }

    std::unique_ptr<Gui> build(const std::string& text, const AttributeMap& variables = {}) {
        auto page = std::make_unique<Gui>();
        std::istringstream in(text);
        page->parse(in, variables);
        events().clear();
        return page;
    }
    static ProbeWidget& probe(Gui& page, int index) {
        auto it = page.widgets.begin();
        std::advance(it, index);
        return dynamic_cast<ProbeWidget&>(**it);
    }
    static std::vector<std::string> queued(const Gui& page) {
        std::vector<std::string> names;
        for (const QueuedAction& action : page.actions)
            names.push_back(action.action);
        return names;
    }
    std::vector<std::string>& events() { return ProbeWidget::events(); }

    FakeClock clock;
    ScriptedInput input;
};
