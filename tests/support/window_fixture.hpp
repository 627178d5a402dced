// What a window test sets up: Allegro started, the settings kept for the test to change and
// put back, a window rather than a full screen. The platform object goes first at the end.
#pragma once

#include "app/conf.hpp"
#include "core/settings.hpp"
#include "platform/files.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

template <typename Base = ::testing::Test> class WindowFixture : public Base {
protected:
    void SetUp() override {
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        saved = settings;
        settings.fullscreen = false;
    }
    void TearDown() override {
        conf.reset();
        settings = saved;
    }

    TempFolder folder;
    Settings saved;
    std::unique_ptr<Conf> conf;
};

// Lets Allegro find this program's own file, and so the datafile appended to it ("#"): the
// game sets the same two variables first thing in main.
inline void findOwnProgram() {
    static std::string path = platform::executablePath();
    static char* arguments[] = {path.data(), nullptr};
    __crt0_argc = 1;
    __crt0_argv = arguments;
}
