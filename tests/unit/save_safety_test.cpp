// Every save of the game killed at random moments and cut short by a full disk at every
// offset: each file it writes is afterwards the whole old one or the whole new one.
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/board.hpp"
#include "platform/file_replace.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One save of the game: what it writes, and the two states those files can be in.
struct Save {
    std::string name;
    std::vector<std::string> files;
    // Puts the old content in place.
    std::function<void()> writeOld;
    // The game's own save of the new content; false when it reported a failure.
    std::function<bool()> saveNew;
    std::vector<std::string> oldContent = {};
    std::vector<std::string> newContent = {};
};

int keptInMemory(int) {
    return 0;
}
const platform::FileFinishCalls unflushed{keptInMemory, ::close};

class SaveSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        profilesFolder = folder.path();
        // A kill keeps what the process wrote, flushed or not, so the flushes prove nothing
        // here; on a busy disk each takes seconds, and these are hundreds of saves.
        platform::setFileFinishCalls(&unflushed);
    }
    void TearDown() override { platform::setFileFinishCalls(nullptr); }

    // Records both contents of every file of the save, each made by the game itself.
    void learn(Save& save) {
        save.writeOld();
        for (const std::string& file : save.files)
            save.oldContent.push_back(readFile(file));
        ASSERT_TRUE(save.saveNew());
        for (const std::string& file : save.files)
            save.newContent.push_back(readFile(file));
        for (std::size_t i = 0; i < save.files.size(); ++i) {
            ASSERT_FALSE(save.oldContent[i].empty()) << save.files[i];
            ASSERT_NE(save.oldContent[i], save.newContent[i]) << save.files[i];
        }
    }

    // True when every file is whole, old or new; reports the first that is not.
    static bool allWhole(const Save& save, const std::string& when) {
        for (std::size_t i = 0; i < save.files.size(); ++i) {
            const std::string found = readFile(save.files[i]);
            if (found != save.oldContent[i] && found != save.newContent[i]) {
                ADD_FAILURE() << save.name << ": " << save.files[i] << " " << when << " holds "
                              << found.size() << " bytes, neither the old "
                              << save.oldContent[i].size() << " nor the new "
                              << save.newContent[i].size();
                return false;
            }
        }
        return true;
    }

    // The save in a child process, killed after `delay` unless it ended first.
    static void saveKilledAfter(const Save& save, Clock::duration delay) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            save.saveNew();
            _exit(0);
        }
        if (delay != Clock::duration::max()) {
            const auto until = Clock::now() + delay;
            while (Clock::now() < until) {
            }
            kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }

    TempFolder folder;
    FakeClock clock;
};

TEST_F(SaveSafetyTest, EverySaveIsWholeOldOrWholeNewAfterAKillOrAFullDisk) {
    Settings oldSettings, newSettings;
    oldSettings.path = newSettings.path = folder / "settings.txt";
    oldSettings.guid = 1;
    newSettings.guid = 31999;
    newSettings.screenWidth = 1024;
    newSettings.sfxVolume = 0.25f;

    Profile oldProfile, newProfile;
    oldProfile.name = newProfile.name = "Ann";
    oldProfile.setHighscore(1, 400);
    newProfile.difficulty = 3;
    newProfile.idleHelpDelay = 12000;
    for (std::uint16_t level = 1; level <= 40; ++level)
        newProfile.setHighscore(level, 1000 * level);
    const std::string profilePath = folder / "Ann";

    Circles oldMap, newMap;
    place(oldMap, {{1, RED}});
    place(newMap, {{1, BLUE}, {2, GREEN}, {3, YELLOW}, {40, PIT}});
    newMap.settings.title = "Spiral of many colours";
    const std::string mapPath = folder / "my map.level";

    std::vector<Save> saves = {
        {"settings",
         {newSettings.path},
         [&] { oldSettings.save(); },
         [&] {
             newSettings.save();
             return readFile(newSettings.path).find("guid=31999") != std::string::npos;
         }},
        {"profile",
         {profilePath + ".prefs", profilePath},
         [&] { ASSERT_TRUE(oldProfile.save(profilePath)); },
         [&] { return newProfile.save(profilePath); }},
        {"map",
         {mapPath},
         [&] { ASSERT_TRUE(oldMap.saveLevel(mapPath)); },
         [&] { return newMap.saveLevel(mapPath); }},
    };

    std::mt19937 random(20261214);
    for (Save& save : saves) {
        SCOPED_TRACE(save.name);
        learn(save);
        if (HasFatalFailure())
            return;

        // How long a save takes in a child, to spread the kills over all of it.
        save.writeOld();
        const auto started = Clock::now();
        saveKilledAfter(save, Clock::duration::max());
        const auto whole = Clock::now() - started;
        ASSERT_TRUE(allWhole(save, "after a whole save"));

        std::uniform_int_distribution<long long> delays(0, whole.count() * 3 / 2);
        for (int kill = 0; kill < 60; ++kill) {
            save.writeOld();
            saveKilledAfter(save, Clock::duration(delays(random)));
            if (!allWhole(save, "after a kill"))
                break;
        }

        // What the kills left beside the files goes with the next save once it is stale.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string()[0] == '.')
                std::filesystem::last_write_time(entry.path(),
                                                 std::filesystem::file_time_type::clock::now() -
                                                     std::chrono::hours(1));
        ASSERT_TRUE(save.saveNew());
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

        // The disk fills at every offset of the longest new file.
        std::size_t longest = 0;
        for (const std::string& content : save.newContent)
            longest = std::max(longest, content.size());
        for (std::size_t limit = 0; limit < longest; ++limit) {
            save.writeOld();
            bool saved = false;
            {
                FileSizeLimit diskFull(limit);
                saved = save.saveNew();
            }
            const std::string when = "with the disk full at " + std::to_string(limit);
            if (!allWhole(save, when))
                break;
            for (std::size_t i = 0; i < save.files.size(); ++i) {
                if (save.newContent[i].size() > limit) {
                    EXPECT_EQ(readFile(save.files[i]), save.oldContent[i]) << when;
                }
            }
            EXPECT_FALSE(saved) << when;
        }
    }
}

} // namespace
