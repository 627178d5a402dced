// A FIFO, or a folder, where the game expects one of the player's files: every reader returns at
// once, skips it with a warning and goes on with what it had. Opening a FIFO waits for a writer
// for ever, so a reader that opens one never returns here.
#include "core/file_reading.hpp"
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

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class OddFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0); }
    void TearDown() override { allegro_exit(); }

    // Runs read twice with a FIFO and twice with a folder at path, expecting the skip warning
    // once for each.
    void eachOddFile(const std::string& path, const std::function<void()>& read) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(fifo ? "FIFO" : "folder");
            ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
            LogCapture errors(errorLog);
            read();
            // Read again, as the profile list does whenever it is shown: said once.
            read();
            EXPECT_EQ(errors.count("Warning, " + path + " is no regular file and was skipped."), 1)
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

// Allegro's folder walk loops for ever on a name that is no UTF-8; the game's own walk skips
// such a name and folders, and keeps the rest whatever they are.
TEST_F(OddFilesTest, ANameThatIsNoUtf8IsSkippedWhenAFolderIsListed) {
    const std::string badName = "map\xfd\xbf\xbf\xbf\xbf\xbf";
    for (const std::string name : {"map1", "map2.tmp", ".map3", "caf\xc3\xa9", "Ann"})
        writeFile(folder / name, "x");
    writeFile(folder / badName, "x");
    ASSERT_EQ(mkdir((folder / "map4").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder / "map5").c_str(), 0600), 0);

    const struct {
        std::string prefix;
        std::vector<std::string> names;
    } cases[] = {
        {"map", {"map1", "map2.tmp", "map5"}},
        {"", {"map1", "map2.tmp", ".map3", "caf\xc3\xa9", "Ann", "map5"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        LogCapture errors(errorLog);
        std::vector<std::string> listed = playerFilesIn(folder.path(), c.prefix);
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(folder / name);
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << c.prefix;
        EXPECT_EQ(errors.has("Warning, a file in " + folder.path() +
                             " whose name is no UTF-8 was skipped."),
                  c.prefix != "nothing")
            << c.prefix;
    }
    EXPECT_TRUE(playerFilesIn(folder / "missing/", "").empty());
}

} // namespace
