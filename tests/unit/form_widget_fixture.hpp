// Pages holding the form widgets, drawn into a recording renderer, with effects heard by
// name and a small font whose glyph widths tests can add up.
#pragma once

#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "media/render/renderer.hpp"
#include "media/sound.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "support/page_fixture.hpp"
#include "support/recording_sound_output.hpp"
#include "support/temp_folder.hpp"
#include "widgets/elements.hpp"

#include <map>

class FormWidgetTest : public PageTest {
protected:
    static void SetUpTestSuite() {
        PageTest::SetUpTestSuite();
        widgets::registerWidgetElements();
    }
    void SetUp() override {
        PageTest::SetUp();
        setCurrentRenderer(&recorder);
        for (const char* name : {"ui::move", "ui::off", "ui::click"}) {
            samples.emplace_back(std::make_unique<SAMPLE>());
            soundEffects[name] = samples.back().get();
        }
    }
    void TearDown() override {
        soundEffects.clear();
        // The font's glyphs are singles of gameData, which goes with the test.
        clearDefaultFont();
        setCurrentRenderer(nullptr);
        releaseTextureCaches();
        PageTest::TearDown();
    }

    // Names of the effects played so far.
    std::vector<std::string> heard() const {
        std::vector<std::string> names;
        for (const SampleCall& call : sounds.played) {
            for (const auto& [name, sample] : soundEffects) {
                if (sample == call.sample)
                    names.push_back(name);
            }
        }
        return names;
    }

    // A picture "prefix0" of w by h for each prefix, in nested folders as the game's data.
    static DatafileObject pictureAt(const std::string& path, int w, int h) {
        const auto slash = path.find('/');
        if (slash == std::string::npos)
            return pictureObject(path, w, h, 255, 255, 255);
        return datafileFolder(path.substr(0, slash), {pictureAt(path.substr(slash + 1), w, h)});
    }
    // Merges folders of the same name so each path lands in one tree.
    static void merge(std::vector<DatafileObject>& into, const DatafileObject& object) {
        for (DatafileObject& existing : into) {
            if (existing.name == object.name && existing.type == "FILE" && object.type == "FILE") {
                for (const DatafileObject& child : object.children)
                    merge(existing.children, child);
                return;
            }
        }
        into.push_back(object);
    }
    // The pictures at their sizes, and the font: "a" to "z" 10 pixels wide, "*" 6, digits 8,
    // "-" and "+" 4; all 16 high.
    void useData(const std::vector<std::pair<std::string, std::pair<int, int>>>& pictures) {
        std::vector<DatafileObject> objects;
        for (const auto& [path, size] : pictures)
            merge(objects, pictureAt(path, size.first, size.second));
        std::vector<DatafileObject> glyphs;
        for (char c = 'a'; c <= 'z'; ++c)
            glyphs.push_back(pictureObject(std::to_string(int(c)), 10, 16, 255, 255, 255));
        for (char c = '0'; c <= '9'; ++c)
            glyphs.push_back(pictureObject(std::to_string(int(c)), 8, 16, 255, 255, 255));
        for (char c : {'*'})
            glyphs.push_back(pictureObject(std::to_string(int(c)), 6, 16, 255, 255, 255));
        for (char c : {'-', '+'})
            glyphs.push_back(pictureObject(std::to_string(int(c)), 4, 16, 255, 255, 255));
        objects.push_back(fontFolder(glyphs));
        useAsMenuData(data / "game.dat", objects);
        defaultFont()->loadAll("fonts/font1", gameData);
    }

    template <typename T> static T& widget(Gui& page, int index) {
        auto it = page.widgets.begin();
        std::advance(it, index);
        return dynamic_cast<T&>(**it);
    }
    // Moves the pointer to page coordinates (the default window puts the origin at 100, 100)
    // and runs one input pass.
    void pass(Gui& page, int x, int y, int buttons) {
        input.x = x + page.originX();
        input.y = y + page.originY();
        input.buttons = buttons;
        page.logic();
    }
    void clickAt(Gui& page, int x, int y) {
        pass(page, x, y, 0);
        pass(page, x, y, 1);
        pass(page, x, y, 0);
    }

    TempFolder data;
    RecordingRenderer recorder;
    RecordingSoundOutput sounds;
    std::vector<std::unique_ptr<SAMPLE>> samples;
};
