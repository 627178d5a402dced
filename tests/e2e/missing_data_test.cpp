// A game whose datafile is gone: it fails with a clear reason unless "bg.dat" stands in.
#include "build_settings.hpp"
#include "support/game_process.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

// Each test gets its own copy of the game with the appended datafile stripped, its own X server
// and its own temporary folder, so nothing reaches the built binary.
class MissingDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = folder / "quorbel";
        // SetUp works on a copy in the temporary folder; stripping happens to that copy only.
        std::filesystem::copy_file(QUORBEL_BINARY, game);
        // The shell runs the exedat tool with -d and the build's datafile password on the copy,
        // its path in single quotes; a nonzero exit stops the test before any game starts.
        const std::string strip = std::string(QUORBEL_EXEDAT) + " -d -007 " +
                                  buildSettings::datafilePassword + " '" + game + "' >/dev/null";
        ASSERT_EQ(std::system(strip.c_str()), 0);
    }
    std::map<std::string, std::string> environment() const {
        // APPDATA points at folder/home/, so the game writes its log, errors and settings under
        // home/Quorbel/.
        return {{"APPDATA", folder / "home/"}, {"DISPLAY", x.display()}};
    }
    std::vector<std::string> log() const { return logLines(folder / "home/Quorbel/log.txt"); }

    XServer x;
    TempFolder folder;
    std::string game;
};

TEST_F(MissingDataTest, WithoutTheFirstPageAndTheFontTheStartFails) {
    GameProcess process(game, {}, environment(), folder / "stderr.txt");
    // Without bg.dat the start must fail with exit code 1 within a minute.
    EXPECT_EQ(process.waitForExit(60s), std::optional<int>(1));
    const std::string message = "Unable to load the first page \"gui/entry\" from the game's "
                                "datafile or bg.dat.\n";
    const std::string errors = readFile(folder / "home/Quorbel/errors.txt");
    // In errors.txt the message follows text that ends in "): ", so only that form of the line
    // matches.
    EXPECT_NE(errors.find("): " + message), std::string::npos) << errors;
    // The player who started it from a terminal reads it there too, once.
    const std::string terminal = readFile(folder / "stderr.txt");
    const auto at = terminal.find(message);
    EXPECT_NE(at, std::string::npos) << terminal;
    // Searching again from one past the first match checks that the terminal shows the message
    // only once.
    EXPECT_EQ(terminal.find(message, at + 1), std::string::npos) << terminal;
    const auto lines = log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading datafile."), 1)
        << "missing data is not tried twice";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Datafile loaded."), 0);
    // The emptiness check comes first because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Quorbel shutdown.");
}

TEST_F(MissingDataTest, ABgDatBesideTheGameStandsInForTheDatafile) {
    std::vector<DatafileObject> glyphs;
    // Codes 32 to 126 make 95 glyphs, each an 8 by 16 white picture named by its decimal code,
    // enough for a font of printable ASCII.
    for (int code = 32; code < 127; ++code)
        glyphs.push_back(pictureObject(std::to_string(code), 8, 16, 255, 255, 255));
    writeDatafile(folder / "bg.dat",
                  {fontFolder(glyphs), datafileFolder("gui", {textObject("entry", "Window\n")})});
    GameProcess process(game, {}, environment());
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    // The close waits for the start-up line, so it reaches a game that has finished starting.
    ASSERT_TRUE(waitForFileText(folder / "home/Quorbel/log.txt", "endian machine", 60s));
    closeWindow(x.display(), window);
    EXPECT_EQ(process.waitForExit(60s), std::optional<int>(0));
    const auto lines = log();
    // bg.dat was used in place of the datafile: the datafile's load line never appears, and font1
    // loads once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Datafile loaded."), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading font1."), 1);
}

// The appended bytes no longer match their digest (here the digest itself changed, so the
// objects stay whole): the player's log says the install is damaged, and the game still starts.
TEST(DamagedDataTest, ADatafileThatDiffersFromItsDigestIsReportedAndTheGameStarts) {
    XServer x;
    TempFolder folder;
    std::string program = readFile(QUORBEL_BINARY);
    // rfind takes the last occurrence of the marker; the byte just after its eight characters gets
    // one bit flipped.
    const std::size_t block = program.rfind("QUORBDIG");
    ASSERT_NE(block, std::string::npos);
    program[block + 8] = char(program[block + 8] ^ 0x10);
    const std::string game = folder / "quorbel";
    writeFile(game, program);
    // Owner read, write and execute let the written copy be run.
    std::filesystem::permissions(game, std::filesystem::perms::owner_all);
    GameProcess process(game, {}, {{"APPDATA", folder / "home/"}, {"DISPLAY", x.display()}});
    const unsigned long window = findWindow(x.display(), "Quorbel", 60s);
    ASSERT_NE(window, 0u);
    const std::string errors = folder / "home/Quorbel/errors.txt";
    EXPECT_TRUE(waitForFileText(errors,
                                "Warning, datafile \"#\" is damaged: its bytes differ "
                                "from the digest stored with them.",
                                60s))
        << readFile(errors);
    closeWindow(x.display(), window);
    EXPECT_EQ(process.waitForExit(60s), std::optional<int>(0));
}

} // namespace
