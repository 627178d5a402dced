// The player's files as a hostile disk may hold them: one far larger than the game ever writes
// is not read (a whole-file read of gigabytes held the start for minutes), and a save's
// temporary is never taken for a file of its own.
#include "core/file_reading.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "game/level_settings.hpp"
#include "platform/file_replace.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PlayerFileLimitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0); }
    void TearDown() override { allegro_exit(); }

    // Pads the file with line feeds (or zero bytes) up to size, or makes it sparse when larger.
    static void growTo(const std::string& path, std::uintmax_t size, char padding = '\n') {
        const std::uintmax_t now = fs::exists(path) ? fs::file_size(path) : 0;
        if (size <= now + 4 * 1024 * 1024) {
            std::string content = fs::exists(path) ? readFile(path) : std::string();
            content.resize(std::size_t(size), padding);
            writeFile(path, content);
        } else {
            ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);
        }
    }
    static std::string tooLarge(const std::string& path, std::size_t limit) {
        return "Warning, " + path + " is larger than " + std::to_string(limit) +
               " bytes and was not read.";
    }

    TempFolder folder;
};

// Each reader with its limit: a file of exactly the limit is read, one byte more or three
// gigabytes (sparse: no disk taken) is not, with one warning, and the reader goes on as for
// a missing file.
TEST_F(PlayerFileLimitTest, EachReaderTakesAFileUpToItsLimitAndNotAByteMore) {
    const std::string settingsPath = folder / "settings.txt";
    const std::string profilePath = folder / "Ann";
    const std::string mapPath = folder / "map1";
    const std::string headerPath = folder / "map2";
    const struct Reader {
        const char* name;
        std::string path;
        std::size_t limit;
        // Writes a small file the reader can tell it read.
        std::function<void()> write;
        // Whether the reader took what the file says.
        std::function<bool()> readsIt;
    } readers[] = {
        {"settings", settingsPath, settingsFileLimit,
         [&] { writeFile(settingsPath, "screenWidth=800\n"); },
         [&] {
             Settings loaded;
             loaded.path = settingsPath;
             loaded.load();
             return loaded.screenWidth == 800;
         }},
        {"preferences", profilePath + ".prefs", prefsFileLimit,
         [&] {
             Profile ann;
             ann.name = "Ann";
             ASSERT_TRUE(ann.save(profilePath));
             writeFile(profilePath + ".prefs", "difficulty=3\n");
         },
         [&] {
             Profile loaded;
             EXPECT_TRUE(loaded.load(profilePath));
             return loaded.difficulty == 3;
         }},
        // Padded with zero bytes, which the password turns into records of any level.
        {"profile", profilePath, profileFileLimit,
         [&] {
             Profile ann;
             ann.name = "Ann";
             ASSERT_TRUE(ann.save(profilePath));
         },
         [&] {
             Profile loaded;
             return loaded.load(profilePath) && loaded.name == "Ann";
         }},
        {"map", mapPath, levelFileLimit, [&] { writeFile(mapPath, "v3\ntitle=Mine\n\n"); },
         [&] {
             Circles board;
             return board.loadLevelFromFile(mapPath) && board.settings.title == "Mine";
         }},
        // The level lists read a map's header alone, through a reader of its own.
        {"map header", headerPath, levelFileLimit,
         [&] { writeFile(headerPath, "v3\ntitle=Mine\n\n"); },
         [&] {
             LevelSettings header;
             readLevelSettingsFromFile(header, headerPath);
             return header.title == "Mine";
         }},
    };
    for (const Reader& reader : readers) {
        const std::uintmax_t sizes[] = {reader.limit, reader.limit + 1, 3ull << 30};
        for (const std::uintmax_t size : sizes) {
            SCOPED_TRACE(std::string(reader.name) + " of " + std::to_string(size) + " bytes");
            reader.write();
            growTo(reader.path, size, reader.path == profilePath ? '\0' : '\n');
            ASSERT_EQ(fs::file_size(reader.path), size);
            LogCapture errors(errorLog);
            const bool read = reader.readsIt();
            EXPECT_EQ(read, size == reader.limit);
            EXPECT_EQ(errors.count(tooLarge(reader.path, reader.limit)),
                      size == reader.limit ? 0 : 1)
                << errors.raw();
            // Left for the player to look at: nothing is deleted.
            EXPECT_EQ(fs::file_size(reader.path), size);
        }
    }
}

// A save killed between writing its temporary and renaming it leaves a complete file under
// the temporary's name: no listing of a player's folder takes it for a file of its own, while
// names that merely look alike stay.
TEST_F(PlayerFileLimitTest, AFolderListingSkipsTheTemporariesOfSaves) {
    const std::string reserved = platform::reserveFileBeside(folder / "Ann");
    ASSERT_FALSE(reserved.empty());
    const std::string reservedName = reserved.substr(folder.path().size());
    const struct {
        std::string name;
        bool listed;
    } files[] = {
        {"Ann", true},
        {"Ann.prefs", true},
        {reservedName, false},
        {".Ann.prefs.Ab12Cd", false},
        {".map1.zZ09aA", false},
        // A player's own name may end like a suffix; a temporary always begins with a dot.
        {"Ann.Ab12Cd", true},
        // One letter short, or a letter no temporary takes.
        {".Ann.Ab12C", true},
        {".Ann.Ab12C_", true},
        {"..Ab12Cd", true},
    };
    std::vector<std::string> expected;
    for (const auto& file : files) {
        if (file.name != reservedName)
            writeFile(folder / file.name, "x");
        if (file.listed)
            expected.push_back(folder / file.name);
    }
    LogCapture errors(errorLog);
    std::vector<std::string> listed = playerFilesIn(folder.path(), "");
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(errors.raw(), "");
    EXPECT_EQ(playerFilesIn(folder.path(), ".map"), std::vector<std::string>{});
}

} // namespace
