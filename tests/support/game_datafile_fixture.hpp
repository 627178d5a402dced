// The game's own datafile, loaded headless for the tests that play its levels with the bot.
#pragma once

#include "build_settings.hpp"
#include "media/data_file.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

class GameDatafileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        data = std::make_unique<DataFile>(QUORBEL_DATAFILE);
        packfile_password(buildSettings::datafilePassword);
        const bool loaded = data->load();
        ASSERT_TRUE(loaded);
    }

    std::unique_ptr<DataFile> data;
};
