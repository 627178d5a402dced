// One game at a time on a per-user folder: a second start is refused before it touches a
// file there, a game killed outright leaves the folder free, and an update's new build waits
// for the game that started it to close.
#include "core/profile.hpp"
#include "support/first_player.hpp"
#include "support/game_process.hpp"
#include "support/player_hands.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A player's machine with one profile on it, and the game's folder as it names it.
class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder() + "profiles");
        writeFile(folder() + "settings.txt", "fullscreen=0\n");
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        Profile player;
        player.setDefaults();
        player.name = "Alice";
        player.levels[1] = {480, 3};
        ASSERT_TRUE(player.save(profile()));
        allegro_exit();
        profileBytes = readFile(profile());
    }

    std::string folder() const { return home / "Quorbel/"; }
    std::string profile() const { return folder() + "profiles/Alice"; }
    std::string log() const { return folder() + "log.txt"; }
    // The game's environment, with `more` added.
    std::map<std::string, std::string>
    environment(std::map<std::string, std::string> more = {}) const {
        more.insert({{"APPDATA", home.path()}, {"DISPLAY", x.display()}});
        return more;
    }
    // What the no-locks library takes away, as the library reads it.
    static std::map<std::string, std::string>
    withoutLocks(std::map<std::string, std::string> settings = {}) {
        settings["LD_PRELOAD"] = QUORBEL_NO_LOCKS;
        return settings;
    }

    // Starts another game on the folder and expects it turned away at once, saying why.
    void expectRefused(const std::string& name, const std::map<std::string, std::string>& more) {
        GameProcess second(QUORBEL_BINARY, {}, environment(more), home / (name + ".err"),
                           home / (name + ".out"));
        const std::optional<int> code = second.waitForExit(30s);
        ASSERT_TRUE(code.has_value()) << "the second game is still running";
        EXPECT_EQ(*code, 1);
        EXPECT_EQ(readFile(home / (name + ".err")),
                  "Quorbel is already running for this user folder: " + folder() + "\n");
        EXPECT_EQ(readFile(home / (name + ".out")), "");
    }

    // Closes the game's window on `display` as a player would, and expects a clean end.
    static void closeAndExpectCleanEnd(GameProcess& game, const std::string& display) {
        const unsigned long window = findWindow(display, "Quorbel", 60s);
        ASSERT_NE(window, 0u);
        closeWindow(display, window);
        EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));
    }

    XServer x;
    TempFolder home;
    std::string profileBytes;
};

// Whatever a player told "already running" puts in the lock file's place, a second start is
// refused and makes nothing there; the first game keeps its logs, and the profile it made and
// saves on closing is the one left.
TEST_F(SharedFolderTest, ASecondStartIsRefusedWhateverIsInTheLockFilesPlace) {
    ASSERT_TRUE(PlayerHands::available()) << "xdotool is missing: scripts/install-deps "
                                             "installs it";
    // No profile yet: the first page asks for a name, and the game saves what it made.
    std::filesystem::remove_all(folder() + "profiles");
    std::filesystem::create_directories(folder() + "profiles");
    FirstPlayerGame first(QUORBEL_BINARY, environment());
    ASSERT_TRUE(first.makePlayer("Bob"));
    const std::string bob = folder() + "profiles/Bob";
    const std::string logSoFar = readFile(log());
    const std::string errorsSoFar = readFile(folder() + "errors.txt");

    const std::string lock = folder() + "quorbel.lock";
    ASSERT_TRUE(std::filesystem::is_regular_file(lock));
    const struct {
        const char* what;
        std::function<void()> put;
    } cases[] = {
        {"moved away", [&] { std::filesystem::rename(lock, folder() + "moved.lock"); }},
        {"removed", [] {}},
        {"a symbolic link",
         [&] { std::filesystem::create_symlink(folder() + "moved.lock", lock); }},
        {"a folder", [&] { std::filesystem::create_directory(lock); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
        {"an unreadable file",
         [&] {
             writeFile(lock, "");
             std::filesystem::permissions(lock, std::filesystem::perms::none);
         }},
    };
    int started = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (started++ > 0)
            std::filesystem::remove_all(lock);
        c.put();
        const auto before = std::filesystem::symlink_status(lock).type();
        expectRefused("second", {});
        EXPECT_EQ(std::filesystem::symlink_status(lock).type(), before);
    }
    EXPECT_EQ(readFile(log()), logSoFar);
    EXPECT_EQ(readFile(folder() + "errors.txt"), errorsSoFar);

    closeWindow(x.display(), first.window());
    EXPECT_EQ(first.process().waitForExit(60s), std::optional<int>(0));
    // The first game's whole run, and only it.
    const std::string finalLog = readFile(log());
    EXPECT_EQ(finalLog.substr(0, logSoFar.size()), logSoFar);
    const auto lines = logLines(log());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Quorbel starting."), 1);
    const std::string errors = readFile(folder() + "errors.txt");
    EXPECT_EQ(errors.substr(0, errorsSoFar.size()), errorsSoFar);
    EXPECT_EQ(errors.find("unable to lock"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("left unapplied"), std::string::npos) << errors;
    ASSERT_TRUE(install_allegro(SYSTEM_NONE, &errno, std::atexit) == 0);
    Profile saved;
    EXPECT_TRUE(saved.load(bob));
    allegro_exit();
    EXPECT_EQ(saved.name, "Bob");
}

// On a file system without locks the game plays on and says so once, naming what could not be
// locked: refusing it would keep the player out for good.
TEST_F(SharedFolderTest, AFolderThatCannotBeLockedIsPlayedFromWithAWarning) {
    const std::string noLocks = "No locks available";
    const struct {
        const char* what;
        std::map<std::string, std::string> library;
        std::string failure;
    } cases[] = {
        {"no locks anywhere", withoutLocks(), folder() + ": " + noLocks},
        // A share without its lock service, where a lock on a folder stays on one machine.
        {"locks on folders only", withoutLocks({{"NO_LOCKS_ON", "files"}}),
         folder() + "quorbel.lock: " + noLocks},
        {"no locks and no read permission on the folder",
         withoutLocks({{"NO_LOCKS_UNREADABLE_FOLDER", folder()}}),
         folder() + ": Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log());
        GameProcess game(QUORBEL_BINARY, {}, environment(c.library), home / "game.err");
        ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s))
            << readFile(log()) << readFile(home / "game.err");
        closeAndExpectCleanEnd(game, x.display());
        std::vector<std::string> lockWarnings;
        for (const std::string& line : logLines(folder() + "errors.txt")) {
            if (line.rfind("Warning, unable to lock ", 0) == 0)
                lockWarnings.push_back(line);
        }
        EXPECT_EQ(lockWarnings, std::vector<std::string>{
                                    "Warning, unable to lock " + c.failure +
                                    "; another copy of the game could use this folder at the "
                                    "same time."});
    }
}

// The lock goes with the process, however it ends: no file left behind keeps the player out.
// A folder the game cannot open (chmod 0300 for a player who is not root) is kept by the file
// in it alone, as before the folder itself was locked, and that needs no warning.
TEST_F(SharedFolderTest, AGameKilledOutrightLeavesTheFolderFreeForTheNextStart) {
    const struct {
        const char* what;
        std::map<std::string, std::string> library;
    } cases[] = {
        {"a folder the game can read", {}},
        {"a folder without read permission",
         withoutLocks({{"NO_LOCKS_ON", "nothing"}, {"NO_LOCKS_UNREADABLE_FOLDER", folder()}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log());
        GameProcess first(QUORBEL_BINARY, {}, environment(c.library));
        ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
        expectRefused("while-running", c.library);
        first.signal(SIGKILL);
        EXPECT_EQ(first.waitForExit(60s), std::nullopt);
        EXPECT_EQ(first.endingSignal(), SIGKILL);

        std::filesystem::remove(log());
        GameProcess next(QUORBEL_BINARY, {}, environment(c.library));
        ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
        closeAndExpectCleanEnd(next, x.display());
        EXPECT_EQ(readFile(profile()), profileBytes);
        const std::string errors = readFile(folder() + "errors.txt");
        EXPECT_EQ(errors.find("unable to lock"), std::string::npos) << errors;
    }
}

// The running game starts the update and ends: the update waits for it to let the folder go,
// puts itself in the game's place and starts it, which waits in turn for the update to end.
// The old game takes 20 s to close (held stopped once asked to, as a slow disk would hold it).
TEST_F(SharedFolderTest, AnUpdateWaitsForAGameThatTakesTwentySecondsToClose) {
    const std::string update = home / "update.exe";
    const std::string game = home / "game";
    std::filesystem::copy_file(QUORBEL_BINARY, update);
    std::filesystem::copy_file(QUORBEL_BINARY, game);
    GameProcess old(game, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    const unsigned long oldWindow = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(oldWindow, 0u);

    GameProcess updater(update, {"--replace", game}, environment(), home / "updater.err");
    // Waiting, not refused, while the game is still up.
    EXPECT_EQ(updater.waitForExit(2s), std::nullopt) << readFile(home / "updater.err");
    old.signal(SIGSTOP);
    closeWindow(x.display(), oldWindow);
    std::this_thread::sleep_for(20s);
    old.signal(SIGCONT);
    EXPECT_EQ(old.waitForExit(60s), std::optional<int>(0));
    EXPECT_EQ(updater.waitForExit(60s), std::optional<int>(0)) << readFile(home / "updater.err");
    EXPECT_EQ(readFile(home / "updater.err").find("already running"), std::string::npos);

    ASSERT_TRUE(waitForFileText(log(), "lets play the game.", 60s)) << readFile(log());
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u) << "the replaced game did not start";
    EXPECT_FALSE(std::filesystem::exists(update));
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    closeWindow(x.display(), window);
    ASSERT_TRUE(waitForFileText(log(), "Quorbel shutdown.", 60s));
    const auto lines = logLines(log());
    const std::vector<std::string> expected{"Waiting for game to close.", "Deleting " + update,
                                            "Alright, we're done with that, lets play the game.",
                                            "Quorbel starting."};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
}

// The start the update makes of the new game waits for whoever still holds the folder, as
// the update itself waits for the old game, then deletes the update and plays.
TEST_F(SharedFolderTest, TheStartAfterAnUpdateWaitsForTheFolderToo) {
    GameProcess holder(QUORBEL_BINARY, {}, environment());
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    const unsigned long holderWindow = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(holderWindow, 0u);
    const std::string update = home / "update.exe";
    writeFile(update, "the update, now in the game's place");

    GameProcess erasing(QUORBEL_BINARY, {"--erase", update}, environment(), home / "erasing.err");
    // Refused, it would end within the second; waiting, it is still there.
    EXPECT_EQ(erasing.waitForExit(5s), std::nullopt) << readFile(home / "erasing.err");
    EXPECT_TRUE(std::filesystem::exists(update));
    closeWindow(x.display(), holderWindow);
    EXPECT_EQ(holder.waitForExit(60s), std::optional<int>(0));

    ASSERT_TRUE(waitForFileText(log(), "lets play the game.", 60s)) << readFile(log());
    EXPECT_FALSE(std::filesystem::exists(update));
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    closeAndExpectCleanEnd(erasing, x.display());
}

// A hand-over that gave up leaves the update where the download put it: the next start says
// that an update was left unapplied. Here the copy over the game fails, as on a full disk.
TEST_F(SharedFolderTest, TheStartAfterAHandOverThatGaveUpSaysSo) {
    const std::string update = home / "update.exe";
    std::filesystem::copy_file(QUORBEL_BINARY, update);
    // The update lies in the current folder, where the game looks for it.
    ASSERT_EQ(chdir(home.path().c_str()), 0);
    GameProcess updater(update, {"--replace", home / "missing/game"}, environment());
    EXPECT_EQ(updater.waitForExit(60s), std::optional<int>(1));
    ASSERT_TRUE(std::filesystem::exists(update));

    // A display without OpenGL makes the start-up run a second time, which must not repeat it.
    XServer withoutOpenGL({"-extension", "GLX"});
    auto nextEnvironment = environment();
    nextEnvironment["DISPLAY"] = withoutOpenGL.display();
    GameProcess next(QUORBEL_BINARY, {}, nextEnvironment);
    ASSERT_TRUE(waitForFileText(log(), "Page: gui/entry", 60s)) << readFile(log());
    closeAndExpectCleanEnd(next, withoutOpenGL.display());
    const auto errors = logLines(folder() + "errors.txt");
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "Warning, an update was left unapplied: " + update + " is still there."),
              1)
        << readFile(folder() + "errors.txt");
    EXPECT_TRUE(std::filesystem::exists(update));
}

} // namespace
