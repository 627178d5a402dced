// The game's own datafile, loaded headless for the tests that play its levels with the bot.
#pragma once

#include "build_settings.hpp"
#include "media/data_file.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

class GameDatafileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        // QUORBEL_GAME_DATAFILE plays the checks on another build's datafile, such as one of
        // older levels, to see that their limits still catch what those levels got wrong.
        const char* other = std::getenv("QUORBEL_GAME_DATAFILE");
        if (other && *other)
            dataPath = other;
        data = std::make_unique<DataFile>(dataPath);
        packfile_password(buildSettings::datafilePassword);
        const bool loaded = data->load();
        ASSERT_TRUE(loaded);
    }

    std::string dataPath = QUORBEL_DATAFILE;
    std::unique_ptr<DataFile> data;
};
