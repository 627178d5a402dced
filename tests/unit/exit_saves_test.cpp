// The game's end when its display goes away, with its real saves: a board painted in the
// editor, the player's changed option and record, and a changed setting, in a folder of the
// test's own.
// Each case runs in a child process, which the end ends; a thread of the child reports the
// display gone as Allegro's input thread does, while the main thread waits, logs or hangs, and
// the disk takes its time with each flush.
#include "app/exit_saves.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/editor.hpp"
#include "platform/clock.hpp"
#include "platform/file_replace.hpp"
#include "platform/lost_display.hpp"
#include "support/display_loss.hpp"
#include "support/forked_child.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

// Named apart: the test files share compile units.
namespace exit_saves {

using namespace std::chrono_literals;

const std::string oldMap = "v3\ntitle=Old\n\n" + std::string{0, 32 + 1};

// How the child's disk answers each flush once the display is gone.
std::atomic<bool> displayGone{false};
std::atomic<int> flushMilliseconds{0};
std::atomic<bool> flushesNeverReturn{false};
// A file of the game, and what it held once the game was set up: no flush returns once it
// holds anything else.
std::string heldAfterFile;
std::string heldAfterOld;
// The settings' replacement cannot be flushed, as on a full disk.
bool settingsDiskFull = false;
// Beside a held flush the others, the set-up's too, need not reach the disk: what counts is
// what is in place, and a busy disk could hold the set-up or cut the end before the held one.
bool noRealFlushes = false;

bool newContentIsInPlace() {
    return !heldAfterFile.empty() && readFile(heldAfterFile) != heldAfterOld;
}

bool isSettingsReplacement(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length > 0 &&
           std::string(target, std::size_t(length)).find("/.settings.txt.") != std::string::npos;
}

// Once the display is gone a flush takes the case's time and no more: the files stay in the
// page cache for the test to read, and a disk that other work keeps busy must not cut the end
// short where the case does not.
int diskFsync(int fd) {
    if (!displayGone)
        return noRealFlushes ? 0 : ::fsync(fd);
    while (flushesNeverReturn || newContentIsInPlace())
        pause();
    if (settingsDiskFull && isSettingsReplacement(fd)) {
        errno = ENOSPC;
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(flushMilliseconds.load()));
    return 0;
}

const platform::FileFinishCalls disk{diskFsync, ::close};

// A stream that holds its log's lock while it is written to, once armed.
class SlowStream : public std::streambuf {
public:
    std::atomic<bool> armed{false};
    std::atomic<bool> writing{false};

private:
    int sync() override {
        if (armed.exchange(false)) {
            writing = true;
            std::this_thread::sleep_for(600ms);
        }
        return 0;
    }
    int overflow(int character) override { return character; }
};

struct Case {
    const char* name;
    // What the child's main thread does once the game is set up.
    void (*mainThread)();
    int flushMilliseconds = 0;
    bool flushesNeverReturn = false;
    bool paintTheBoard = true;
    // Standard output and error on a full pipe that nobody reads.
    bool fullTerminal = false;
    // The logs on that terminal too, as when their files could not be opened.
    bool logsOnTerminal = false;
    // The file (in the game's folder) whose new content, once in place, holds every flush.
    const char* holdFlushAfter = nullptr;
    bool settingsDiskFull = false;
};

void displayGoesIn(std::chrono::milliseconds after) {
    std::thread([after] {
        std::this_thread::sleep_for(after);
        displayGone = true;
        reportTheDisplayGone();
    }).detach();
}

// A modal loop waiting for a key that no display will ever send.
void waitingForAKey() {
    displayGoesIn(100ms);
    for (;;)
        platform::rest(1);
}

// Held for good outside any display call or wait: saving would race whatever it does.
void neverAnswering() {
    displayGoesIn(100ms);
    for (;;)
        pause();
}

SlowStream slowStream;
std::ostream slowLog(&slowStream);

// Another thread writes a line of the log for 600 ms; the main thread logs meanwhile, and so
// waits for the lock when the display goes.
void loggingBesideASlowWriter() {
    gameLog.addStream(&slowLog);
    slowStream.armed = true;
    std::thread([] { gameLog << "A slow line.\n"; }).detach();
    while (!slowStream.writing)
        std::this_thread::sleep_for(1ms);
    displayGoesIn(100ms);
    gameLog << "The main thread's line.\n";
    for (;;)
        platform::rest(1);
}

// A stream whose writer never comes back once armed, holding its log's lock for good.
class StuckStream : public std::streambuf {
public:
    std::atomic<bool> armed{false};
    std::atomic<bool> stuck{false};

private:
    int sync() override {
        if (armed) {
            stuck = true;
            for (;;)
                pause();
        }
        return 0;
    }
    int overflow(int character) override { return character; }
};

StuckStream stuckGameStream;
StuckStream stuckErrorStream;
std::ostream stuckGameLog(&stuckGameStream);
std::ostream stuckErrorLog(&stuckErrorStream);

// Other threads stopped for good while writing a line of each log, holding its lock; the main
// thread then waits for a key.
void besideWritersStuckInBothLogs() {
    gameLog.addStream(&stuckGameLog);
    errorLog.addStream(&stuckErrorLog);
    stuckGameStream.armed = true;
    stuckErrorStream.armed = true;
    std::thread([] { gameLog << "A line that never ends.\n"; }).detach();
    std::thread([] { errorLog << "A line that never ends.\n"; }).detach();
    while (!stuckGameStream.stuck || !stuckErrorStream.stuck)
        std::this_thread::sleep_for(1ms);
    waitingForAKey();
}

// The game as a player leaves it: the logs in their files, the settings read and one changed,
// a player whose option and spent stars changed since the last save, and the editor open on
// map1.
ExitRun& setUpTheGame(const std::string& folder, const Case& c) {
    static ExitRun run;
    if (chdir(folder.c_str()) != 0)
        _exit(4);
    if (!c.logsOnTerminal) {
        if (!gameLog.addFile(folder + "log.txt") || !errorLog.addFile(folder + "errors.txt"))
            _exit(4);
        gameLog.removeStream(&std::cout);
        errorLog.removeStream(&std::cerr);
        run.errorsOnTerminal = false;
    }
    settings.path = folder + "settings.txt";
    settings.load();
    run.settingsRead = true;
    settings.screenWidth = 800;
    auto player = std::make_unique<Profile>();
    player->setDefaults();
    player->name = "Tester";
    player->path = folder + "profiles/Tester";
    if (!player->save(player->path))
        _exit(4);
    player->mute = true;
    player->spentStars = 7;
    setCurrentProfile(std::move(player));
    // Open until the process ends, as the editor is when the display goes.
    Editor* editor = new Editor();
    if (c.paintTheBoard) {
        editor->board->cells()[5].setType(BLACK);
        editor->changed = true;
    }
    return run;
}

ForkedChild startChild(const std::string& folder, const Case& c) {
    return forkChild([folder, c] {
        noRealFlushes = c.holdFlushAfter != nullptr;
        platform::setFileFinishCalls(&disk);
        ExitRun& run = setUpTheGame(folder, c);
        // Once set up: a game whose logs go to such a terminal could not even start.
        if (c.fullTerminal)
            fillAsAFullTerminal({1, 2});
        flushMilliseconds = c.flushMilliseconds;
        flushesNeverReturn = c.flushesNeverReturn;
        if (c.holdFlushAfter) {
            heldAfterFile = folder + c.holdFlushAfter;
            heldAfterOld = readFile(heldAfterFile);
        }
        settingsDiskFull = c.settingsDiskFull;
        const EndOnLostDisplay end(run);
        c.mainThread();
    });
}

// A guard against an end that never comes, with room for every flush of a slow disk.
constexpr auto childGuard = 90s;

// The lines of a log without their time stamps.
std::vector<std::string> logLinesOf(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = readFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        const std::size_t stamp = line.find("): ");
        lines.push_back(
            line.rfind("(", 0) == 0 && stamp != std::string::npos ? line.substr(stamp + 3) : line);
        start = end + 1;
    }
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ExitSavesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0); }
    void TearDown() override { allegro_exit(); }

    // A folder as the game left it at its last save.
    static std::unique_ptr<TempFolder> folderOfAPlayer() {
        auto folder = std::make_unique<TempFolder>();
        std::filesystem::create_directories(*folder / "profiles");
        std::filesystem::create_directories(*folder / "maps");
        writeFile(*folder / "settings.txt", "screenWidth=640\n");
        writeFile(*folder / "maps/map1", oldMap);
        return folder;
    }

    // What survived in the folder: which of the four files holds what the end saved.
    struct Kept {
        bool board = false;
        bool profile = false;
        bool options = false;
        bool settings = false;
        bool operator==(const Kept& other) const {
            return board == other.board && profile == other.profile && options == other.options &&
                   settings == other.settings;
        }
    };
    static Kept kept(const TempFolder& folder) {
        Kept found;
        const std::string map = readFile(folder / "maps/map1");
        found.board = map != oldMap && map.rfind("v3\n", 0) == 0;
        // The spent stars live in the profile file alone, the option in the ".prefs" file.
        Profile player;
        found.profile = player.load(folder / "profiles/Tester") && player.spentStars == 7;
        found.options = player.mute;
        found.settings =
            readFile(folder / "settings.txt").find("screenWidth=800\n") != std::string::npos;
        return found;
    }
};

const std::string lostLine = "Error: the X display \"" + std::string(":lost") +
                             "\" went away (its X server ended or dropped the game); ";

TEST_F(ExitSavesTest, TheEndKeepsWhatACloseKeepsUnlessItMustNotOrCannot) {
    setenv("DISPLAY", ":lost", 1);
    const struct {
        Case game;
        bool saved;
        // The line that tells what became of the saves, and whether the end got as far as
        // logging the shutdown.
        std::string line;
        bool shutdown;
    } cases[] = {
        {{"waiting for a key", waitingForAKey}, true, lostLine + "saving and ending.", true},
        {{"each flush taking 1.5 s", waitingForAKey, 1500},
         true,
         lostLine + "saving and ending.",
         true},
        {{"flushes that never return", waitingForAKey, 0, true},
         false,
         "Error: the game ended before the board open in the editor, the player's profile, the "
         "player's options and the settings could be saved, which took too long; each keeps "
         "what was saved before.",
         false},
        {{"a full terminal", waitingForAKey, 0, false, true, true},
         true,
         lostLine + "saving and ending.",
         true},
        {{"the logs on a full terminal", waitingForAKey, 0, false, true, true, true},
         true,
         "",
         false},
        {{"the main thread waiting for the log's lock", loggingBesideASlowWriter, 200},
         true,
         lostLine + "saving and ending.",
         true},
        {{"writers stuck for good in both logs", besideWritersStuckInBothLogs},
         true,
         lostLine + "saving and ending.",
         true},
        {{"a main thread that never answers", neverAnswering},
         false,
         lostLine + "the game did not answer, so it ends without saving the settings, the "
                    "player's profile or a board open in the editor.",
         true},
    };
    std::vector<std::unique_ptr<TempFolder>> folders;
    std::vector<ForkedChild> children;
    for (const auto& c : cases) {
        folders.push_back(folderOfAPlayer());
        children.push_back(startChild(folders.back()->path(), c.game));
    }
    for (std::size_t k = 0; k < children.size(); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.game.name);
        const TempFolder& folder = *folders[k];
        const ChildEnd ended = waitForChild(children[k], childGuard);
        EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
        const Kept found = kept(folder);
        EXPECT_EQ(found.board, c.saved);
        EXPECT_EQ(found.profile, c.saved);
        EXPECT_EQ(found.options, c.saved);
        EXPECT_EQ(found.settings, c.saved);
        if (!c.saved) {
            // Each file whole as it was.
            EXPECT_EQ(readFile(folder / "maps/map1"), oldMap);
            EXPECT_EQ(readFile(folder / "settings.txt"), "screenWidth=640\n");
        }
        if (c.line.empty())
            continue;
        const auto errors = logLinesOf(folder / "errors.txt");
        EXPECT_TRUE(hasLine(errors, c.line)) << readFile(folder / "errors.txt");
        const auto log = logLinesOf(folder / "log.txt");
        EXPECT_EQ(!log.empty() && log.back() == "Quorbel shutdown.", c.shutdown)
            << readFile(folder / "log.txt");
    }
}

// Nothing to save in the editor: the map stays as it is, while the rest is saved.
TEST_F(ExitSavesTest, AnUnchangedBoardIsNotWrittenAtTheEnd) {
    setenv("DISPLAY", ":lost", 1);
    const auto folder = folderOfAPlayer();
    const auto before = std::filesystem::last_write_time(*folder / "maps/map1");
    Case c{"an unchanged board", waitingForAKey};
    c.paintTheBoard = false;
    EXPECT_EQ(waitForChild(startChild(folder->path(), c), childGuard).exitCode,
              std::optional<int>(1));
    const Kept found = kept(*folder);
    EXPECT_FALSE(found.board);
    EXPECT_TRUE(found.profile);
    EXPECT_TRUE(found.options);
    EXPECT_TRUE(found.settings);
    EXPECT_EQ(std::filesystem::last_write_time(*folder / "maps/map1"), before);
}

// The player learns why the game ends before a save can hang: an end cut short in its saves
// still leaves that line, ahead of the one that names what was not saved.
TEST_F(ExitSavesTest, TheLossIsToldBeforeASaveThatNeverEnds) {
    setenv("DISPLAY", ":lost", 1);
    const auto folder = folderOfAPlayer();
    const Case flushesNeverReturn{"flushes that never return", waitingForAKey, 0, true};
    const ChildEnd ended = waitForChild(startChild(folder->path(), flushesNeverReturn), childGuard);
    EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
    const auto errors = logLinesOf(*folder / "errors.txt");
    const auto told = std::find(errors.begin(), errors.end(), lostLine + "saving and ending.");
    const auto cut = std::find_if(errors.begin(), errors.end(), [](const std::string& line) {
        return line.rfind("Error: the game ended before ", 0) == 0;
    });
    EXPECT_TRUE(told < cut) << readFile(*folder / "errors.txt");
}

// A file counts as saved once its new content is in place, though the flush that would keep it
// there through a power cut (its folder's after a rename, its own after a rewrite in place)
// never returns: the line the cut end writes names exactly the files that still hold their old
// content, and nothing where none does.
TEST_F(ExitSavesTest, TheCutEndNamesExactlyTheFilesThatKeepTheirOldContent) {
    setenv("DISPLAY", ":lost", 1);
    const std::string cutLine = "Error: the game ended before ";
    const struct {
        const char* heldAfter;
        // No room for the settings' replacement: they are rewritten in place.
        bool settingsDiskFull;
        Kept saved;
        // What the cut line names; empty for no line at all.
        std::string named;
    } rows[] = {
        {"maps/map1",
         false,
         {true, false, false, false},
         "the player's profile, the player's options and the settings"},
        {"profiles/Tester.prefs",
         false,
         {true, false, true, false},
         "the player's profile and the settings"},
        {"profiles/Tester", false, {true, true, true, false}, "the settings"},
        {"settings.txt", false, {true, true, true, true}, ""},
        {"settings.txt", true, {true, true, true, true}, ""},
    };
    std::vector<std::unique_ptr<TempFolder>> folders;
    std::vector<ForkedChild> children;
    for (const auto& row : rows) {
        Case c{"a flush held", waitingForAKey};
        c.holdFlushAfter = row.heldAfter;
        c.settingsDiskFull = row.settingsDiskFull;
        folders.push_back(folderOfAPlayer());
        // Room enough for the new settings in the old file's own blocks.
        if (row.settingsDiskFull)
            writeFile(*folders.back() / "settings.txt",
                      "screenWidth=640\n" + std::string(4096, '\n'));
        children.push_back(startChild(folders.back()->path(), c));
    }
    for (std::size_t k = 0; k < children.size(); ++k) {
        const auto& row = rows[k];
        SCOPED_TRACE(std::string("held after ") + row.heldAfter +
                     (row.settingsDiskFull ? " rewritten in place" : ""));
        const TempFolder& folder = *folders[k];
        const ChildEnd ended = waitForChild(children[k], childGuard);
        EXPECT_EQ(ended.exitCode, std::optional<int>(1)) << "after " << ended.seconds << " s";
        const Kept found = kept(folder);
        EXPECT_TRUE(found == row.saved)
            << "board " << found.board << ", profile " << found.profile << ", options "
            << found.options << ", settings " << found.settings;
        std::vector<std::string> cutLines;
        for (const std::string& line : logLinesOf(folder / "errors.txt"))
            if (line.rfind(cutLine, 0) == 0)
                cutLines.push_back(line);
        const std::vector<std::string> expected =
            row.named.empty() ? std::vector<std::string>()
                              : std::vector<std::string>{
                                    cutLine + row.named +
                                    " could be saved, which took too long; each keeps what was "
                                    "saved before."};
        EXPECT_EQ(cutLines, expected);
    }
}

} // namespace exit_saves
