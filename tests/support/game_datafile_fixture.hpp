// The game's own datafile, loaded headless for the tests that play its levels with the bot.
#pragma once

#include "build_settings.hpp"
#include "core/log_channel.hpp"
#include "media/data_file.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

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
        keepPlayLog();
    }

    void TearDown() override {
        if (playLog.empty())
            return;
        gameLog.removeFile(playLog);
        gameLog.addStream(&std::cout);
        if (HasFailure())
            std::cout << "The game's log of this test's play: " << playLog << "\n";
    }

    std::string dataPath = QUORBEL_DATAFILE;
    std::unique_ptr<DataFile> data;

private:
    // The game logs a line for every shot that pops nothing, tens of thousands in a run of the
    // checks: they go to a file of the test's own, as the game's go to log.txt, and the
    // terminal keeps the datafile loaded above, the error log and the failures.
    void keepPlayLog() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string path = std::string(QUORBEL_BOT_LOGS) + "/" + name + ".log";
        std::error_code ignored;
        std::filesystem::create_directories(QUORBEL_BOT_LOGS, ignored);
        if (!gameLog.addFile(path)) {
            gameLog.removeFile(path);
            std::cerr << "Cannot write " << path << ": the game's log stays here\n";
            return;
        }
        gameLog.removeStream(&std::cout);
        playLog = path;
    }

    std::string playLog;
};
