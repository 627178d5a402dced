// Widgets over a tiny datafile of their pictures, drawn onto the recording renderer, with
// scripted input, a fake clock, a temporary profiles folder and the menu sounds written down.
#pragma once

#include "build_settings.hpp"
#include "core/profile.hpp"
#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/fake_clock.hpp"
#include "support/recorded_pictures.hpp"
#include "support/scripted_input.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"
#include "widgets/elements.hpp"
#include "widgets/widget_helpers.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        widgets::registerWidgetElements();
    }
    void SetUp() override {
        setCurrentRenderer(&recorder);
        widgets::setMenuSoundListener([this](const std::string& name) { sounds.push_back(name); });
        profilesFolder = profiles.path();
    }
    void TearDown() override {
        widgets::setMenuSoundListener({});
        setCurrentProfile(nullptr);
        activeGui = nullptr;
        clearDefaultFont();
        gameData.unloadAll();
        releaseTextureCaches();
        setCurrentRenderer(nullptr);
        packfile_password(nullptr);
    }
    // The objects become gameData; a font whose glyph "a" is 41 wide and "b" 10 wide joins
    // them unless they bring their own.
    void useData(std::vector<DatafileObject> objects) {
        objects.push_back(fontFolder({pictureObject("97", 41, 16, 255, 255, 255),
                                      pictureObject("98", 10, 16, 255, 255, 255),
                                      pictureObject("60", 8, 16, 255, 255, 255),
                                      pictureObject("62", 8, 16, 255, 255, 255)}));
        useAsGameData(data / "menu.dat", objects);
        packfile_password(buildSettings::datafilePassword);
        // Whole, as the game loads it: reading profiles changes the packfile password.
        ASSERT_TRUE(gameData.load());
        loadDefaultFont();
    }
    std::unique_ptr<Gui> build(const std::string& text) {
        auto page = std::make_unique<Gui>();
        std::istringstream in(text);
        page->parse(in, {});
        return page;
    }
    template <typename T> static T& widgetAt(Gui& page, int index) {
        auto it = page.widgets.begin();
        std::advance(it, index);
        return dynamic_cast<T&>(**it);
    }
    std::vector<RecordedCall> callsOf(const std::string& primitive) const {
        return recorder.callsTo(primitive);
    }
    std::vector<RecordedCall> picturesNamed(const std::string& part) const {
        return ::picturesNamed(recorder, part);
    }

    RecordingRenderer recorder;
    FakeClock clock;
    ScriptedInput input;
    TempFolder data;
    TempFolder profiles;
    std::vector<std::string> sounds;
};
