#include "support/file_size_limit.hpp"
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;

TEST(StartupTest, StartsInAWindowAndShutsDownWhenThePlayerClosesIt) {
    XServer x;
    TempFolder home;
    // An empty sound configuration: no device answers, as on a machine without a sound card.
    writeFile(home / "alsa.conf", "");
    GameProcess game(QUORBEL_BINARY, {},
                     {{"APPDATA", home.path()},
                      {"DISPLAY", x.display()},
                      {"ALSA_CONFIG_PATH", home / "alsa.conf"}},
                     home / "stderr.txt");
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u) << "no game window";
    // Full screen is refused under Xvfb: the game falls back to a 640x480 window.
    EXPECT_TRUE(waitForWindowSize(x.display(), window, 640, 480, 30s));
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));

    const auto lines = logLines(home / "Quorbel/log.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Quorbel starting.");
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Quitting from X close button click"),
              lines.end());
    EXPECT_TRUE(std::filesystem::is_directory(home / "Quorbel/profiles"));

    // The game plays on silently and says so once, in its own words.
    const auto errors = logLines(home / "Quorbel/errors.txt");
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "Warning: no sound device; playing without sound."),
              1);
    EXPECT_EQ(readFile(home / "stderr.txt").find("ALSA"), std::string::npos)
        << readFile(home / "stderr.txt");
}

// An update that works leaves nothing to warn of: the start that erases the update finds it
// still there, which is no update left unapplied.
TEST(StartupTest, ReplaceCopiesTheUpdateOverTheGameWhichThenErasesIt) {
    XServer x;
    TempFolder folder;
    const std::string update = folder / "update.exe";
    const std::string target = folder / "game";
    std::filesystem::copy_file(QUORBEL_BINARY, update);
    writeFile(target, "the old build");
    // The update lies in the current folder, where the game downloads it and looks for it.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    // A window and ALSA's null device in place of a sound card: Xvfb refuses a full screen, and
    // neither that nor a missing card is the update's to report.
    std::filesystem::create_directories(folder / "Quorbel");
    writeFile(folder / "Quorbel/settings.txt", "fullscreen=0\n");
    writeFile(folder / ".asoundrc", "pcm.!default { type null }\n");
    const std::map<std::string, std::string> environment{
        {"APPDATA", folder.path()}, {"DISPLAY", x.display()}, {"HOME", folder.path()}};
    GameProcess updater(update, {"--replace", target}, environment);
    EXPECT_EQ(updater.waitForExit(60s), std::optional<int>(0));
    EXPECT_EQ(readFile(target), readFile(QUORBEL_BINARY));
    const auto permissions = std::filesystem::status(target).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

    // The copy waits for the update to end, deletes it and starts normally.
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u) << "the replaced game did not start";
    const std::string log = folder / "Quorbel/log.txt";
    ASSERT_TRUE(waitForFileText(log, "Quorbel starting.", 30s));
    EXPECT_FALSE(std::filesystem::exists(update));
    closeWindow(x.display(), window);
    ASSERT_TRUE(waitForFileText(log, "Quorbel shutdown.", 60s));

    const auto lines = logLines(log);
    const std::vector<std::string> expected{"Waiting for game to close.", "Deleting " + update,
                                            "Alright, we're done with that, lets play the game.",
                                            "Quorbel starting."};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
    EXPECT_EQ(readFile(folder / "Quorbel/errors.txt"), "");
}

TEST(StartupTest, AReplaceThatCannotWriteItsTargetFailsWithoutStartingAnything) {
    XServer x;
    TempFolder folder;
    GameProcess updater(QUORBEL_BINARY, {"--replace", folder / "missing/game"},
                        {{"APPDATA", folder.path()}, {"DISPLAY", x.display()}});
    EXPECT_EQ(updater.waitForExit(60s), std::optional<int>(1));
    EXPECT_NE(readFile(folder / "Quorbel/errors.txt").find("Warning, unable to replace the game"),
              std::string::npos);
    EXPECT_EQ(readFile(folder / "Quorbel/log.txt").find("starting program"), std::string::npos);
}

TEST(StartupTest, AReplaceCutShortByAFullDiskKeepsTheOldBuildAndStartsNothing) {
    XServer x;
    TempFolder folder;
    const std::string update = folder / "update.exe";
    const std::string target = folder / "game";
    std::filesystem::copy_file(QUORBEL_BINARY, update);
    writeFile(target, "the old build");
    std::optional<int> exitCode;
    {
        // Inside the copy's last 2048-byte piece: only the final write comes up short.
        const FileSizeLimit diskFull(std::filesystem::file_size(update) - 1000);
        GameProcess updater(update, {"--replace", target},
                            {{"APPDATA", folder.path()}, {"DISPLAY", x.display()}});
        exitCode = updater.waitForExit(60s);
    }
    EXPECT_EQ(exitCode, std::optional<int>(1));
    EXPECT_EQ(readFile(target), "the old build");
    EXPECT_NE(readFile(folder / "Quorbel/errors.txt").find("Warning, unable to replace the game"),
              std::string::npos);
    EXPECT_EQ(readFile(folder / "Quorbel/log.txt").find("starting program"), std::string::npos)
        << "a truncated build was started";
}

TEST(StartupTest, WithoutAWritableFolderTheLogsStayOnTheTerminal) {
    XServer x;
    TempFolder folder;
    // A file where the game's folder would go: nothing can be made below it.
    writeFile(folder / "home", "not a folder");
    GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", folder / "home"}, {"DISPLAY", x.display()}},
                     folder / "stderr.txt", folder / "stdout.txt");
    ASSERT_TRUE(waitForFileText(folder / "stdout.txt", "endian machine", 60s));
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));
    const std::string output = readFile(folder / "stdout.txt");
    EXPECT_NE(output.find("): Quorbel starting.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("): Quorbel shutdown.\n"), std::string::npos) << output;
    EXPECT_NE(readFile(folder / "stderr.txt").find("Warning, unable to write the log files in "),
              std::string::npos);
}

// FIFOs where the game reads and writes its files would hold it up before its first page: the
// log goes to the terminal instead, the stray profile is skipped, and both are told.
// A FIFO as the log and among the profiles, and a profile file whose name is no UTF-8 (Allegro's
// folder walk looped for ever on it).
TEST(StartupTest, OddFilesAsTheLogAndAmongTheProfilesAreSkipped) {
    XServer x;
    TempFolder home;
    ASSERT_TRUE(std::filesystem::create_directories(home / "Quorbel/profiles"));
    ASSERT_EQ(mkfifo((home / "Quorbel/log.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((home / "Quorbel/profiles/Stray").c_str(), 0600), 0);
    writeFile(home / "Quorbel/profiles/Odd\xfd\xbf\xbf\xbf\xbf\xbf", "no profile");
    GameProcess game(QUORBEL_BINARY, {}, {{"APPDATA", home.path()}, {"DISPLAY", x.display()}},
                     home / "stderr.txt", home / "stdout.txt");
    ASSERT_TRUE(waitForFileText(home / "stdout.txt", "Page: gui/", 60s))
        << readFile(home / "stdout.txt");
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    closeWindow(x.display(), window);
    EXPECT_EQ(game.waitForExit(60s), std::optional<int>(0));
    EXPECT_NE(readFile(home / "stdout.txt").find("): Quorbel shutdown.\n"), std::string::npos);
    const std::string errors = readFile(home / "Quorbel/errors.txt");
    EXPECT_NE(errors.find("Warning, unable to write the log files in "), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Warning, " + (home / "Quorbel/profiles/Stray") +
                          " is no regular file and was skipped."),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Warning, a file in " + (home / "Quorbel/profiles/") +
                          " whose name is no UTF-8 was skipped."),
              std::string::npos)
        << errors;
}

} // namespace
