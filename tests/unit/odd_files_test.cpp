// A FIFO, or a folder, where the game expects one of the player's files: every reader returns at
// once, skips it with a warning and goes on with what it had. Opening a FIFO waits for a writer
// for ever, so a reader that opens one never returns here.
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "game/level_settings.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

class OddFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0); }
    void TearDown() override { allegro_exit(); }

    // Runs read once with a FIFO and once with a folder at path, expecting the skip warning.
    void eachOddFile(const std::string& path, const std::function<void()>& read) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(fifo ? "FIFO" : "folder");
            ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
            LogCapture errors(errorLog);
            read();
            EXPECT_TRUE(errors.has("Warning, " + path + " is no regular file and was skipped."))
                << errors.raw();
            ASSERT_EQ(std::remove(path.c_str()), 0);
        }
    }

    TempFolder folder;
};

TEST_F(OddFilesTest, SettingsKeepTheirValues) {
    Settings loaded;
    loaded.path = folder / "settings.txt";
    loaded.screenWidth = 800;
    eachOddFile(loaded.path, [&] { loaded.load(); });
    EXPECT_EQ(loaded.screenWidth, 800);
}

// A FIFO among the profiles is no profile; one in place of a profile's ".prefs" leaves the
// preferences at their defaults and the profile still loads.
TEST_F(OddFilesTest, ProfilesAndTheirPreferences) {
    const std::string path = folder / "stray";
    eachOddFile(path, [&] {
        Profile profile;
        EXPECT_FALSE(profile.load(path));
        EXPECT_FALSE(profileFileHasSignature(path));
    });

    Profile ann;
    ann.name = "Ann";
    ann.difficulty = 3;
    ASSERT_TRUE(ann.save(folder / "Ann"));
    ASSERT_EQ(std::remove((folder / "Ann.prefs").c_str()), 0);
    eachOddFile(folder / "Ann.prefs", [&] {
        Profile loaded;
        EXPECT_TRUE(loaded.load(folder / "Ann"));
        EXPECT_EQ(loaded.name, "Ann");
        EXPECT_EQ(loaded.difficulty, 1);
    });
}

// The editor's maps and the menus' own level files.
TEST_F(OddFilesTest, LevelFiles) {
    const std::string path = folder / "map1";
    eachOddFile(path, [&] {
        Circles board;
        board.rotation = 0.5f;
        EXPECT_FALSE(board.loadLevelFromFile(path));
        EXPECT_EQ(board.rotation, 0.0f);
        LevelSettings header;
        header.title = "Kept";
        readLevelSettingsFromFile(header, path);
        EXPECT_EQ(header.title, "Kept");
    });
}

} // namespace
