// The game's own pages on its built datafile, without a window: a recording renderer, the
// menus' font, scripted input and a profiles folder of the test's own.
#pragma once

#include "build_settings.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/scripted_input.hpp"
#include "support/temp_folder.hpp"
#include "widgets/elements.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

class GamePagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        widgets::registerWidgetElements();
    }
    void SetUp() override {
        setCurrentRenderer(&recorder);
        profilesFolder = profiles.path();
        // The pages' actions save the settings: into the test's folder, not the current one.
        settingsPathBefore = settings.path;
        settings.path = home / "settings.txt";
        gameData.setFileName(QUORBEL_DATAFILE);
        packfile_password(buildSettings::datafilePassword);
        ASSERT_TRUE(gameData.load()) << QUORBEL_DATAFILE;
        loadDefaultFont();
    }
    void TearDown() override {
        (void)setCurrentProfile(nullptr);
        activeGui = nullptr;
        clearDefaultFont();
        gameData.unloadAll();
        setCurrentRenderer(nullptr);
        packfile_password(nullptr);
        settings.path = settingsPathBefore;
    }

    TempFolder profiles;
    TempFolder home;
    std::string settingsPathBefore;
    RecordingRenderer recorder;
    ScriptedInput input;
};
