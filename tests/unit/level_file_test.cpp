#include "core/log_channel.hpp"
#include "game/board.hpp"
#include "game/level_settings.hpp"
#include "media/data_file.hpp"
#include "support/board_helpers.hpp"
#include "support/fake_clock.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

// Two bytes of a cell record: the index above the low five bits of the type.
std::string record(int index, int type) {
    const int value = index * 32 + type;
    return {char(value >> 8), char(value & 0xFF)};
}

const std::string defaultHeader = "background=bg/01/\n"
                                  "uiMode=1\n"
                                  "rotationSpeed=0\n"
                                  "aiLevel=1\n"
                                  "reproductionTimeMin=1000\n"
                                  "reproductionTimeMax=2000\n"
                                  "time=45000\n"
                                  "chanceOfFruit=0\n"
                                  "chanceOfPit=0\n"
                                  "index=0\n"
                                  "title=Untitled\n"
                                  "music=level_1\n"
                                  "pitMask=3\n"
                                  "holeMaskDiameter=32\n"
                                  "pitMaskDiameter=32\n";

class LevelFileTest : public ::testing::Test {
protected:
    void load(const std::string& bytes) {
        std::istringstream in(bytes);
        board.loadLevel(in);
    }
    // Every non-empty cell but the centre, as {index, type}.
    std::vector<std::pair<int, int>> pieces() {
        std::vector<std::pair<int, int>> found;
        for (int i = 1; i < CirclesBase::cellCount; ++i) {
            if (board.cells()[i].type != NO_BALL)
                found.push_back({i, board.cells()[i].type});
        }
        return found;
    }

    FakeClock clock;
    Circles board;
};

TEST_F(LevelFileTest, WritesVersionThreeByteForByte) {
    place(board, {{1, RED}, {1260, PIT}});
    board.settings.rotationSpeed = 0.0025f;
    std::ostringstream out;
    board.writeLevel(out);
    std::string expected = "v3\n" + defaultHeader + "\n" + "\x00\x26\x9D\x8B"s;
    expected.replace(expected.find("rotationSpeed=0"), 15, "rotationSpeed=0.0025");
    EXPECT_EQ(out.str(), expected);

    const std::pair<float, const char*> speeds[] = {
        {1e-05f, "1e-05"}, {-0.5f, "-0.5"}, {123456789.0f, "1.23457e+08"}};
    for (const auto& [speed, text] : speeds) {
        board.settings.rotationSpeed = speed;
        std::ostringstream again;
        board.writeLevel(again);
        EXPECT_NE(again.str().find("rotationSpeed="s + text + "\n"), std::string::npos) << text;
    }
}

TEST_F(LevelFileTest, ReadsTheHeaderKeyByKeyAndKeepsWhatDoesNotParse) {
    board.settings.aiLevel = 3;
    board.settings.title = "Before";
    board.settings.uiMode = 2;
    board.settings.index = 5;
    load("v3\n"
         "background=bg/07/\n"
         "title=\n"       // no value: kept
         "aiLevel=abc\n"  // not a number: kept
         "uiMode=1junk\n" // a number at the start is enough
         "index=70000\n"  // past 16 bits: kept
         "pitMask=4294967295\n"
         "rotationSpeed=1e-05\n"
         "Time=5\n"      // keys are case-sensitive
         "chanceOfPit\n" // no "=": skipped
         "music=a=b c\n" // the rest of the line, after the first "="
         "reproductionTimeMin= 250\n"
         "\n" +
         record(1, RED));
    const LevelSettings& s = board.settings;
    EXPECT_EQ(s.background, "bg/07/");
    EXPECT_EQ(s.title, "Before");
    EXPECT_EQ(s.aiLevel, 3);
    EXPECT_EQ(s.uiMode, 1);
    EXPECT_EQ(s.index, 5);
    EXPECT_EQ(s.pitMask, 4294967295u);
    EXPECT_FLOAT_EQ(s.rotationSpeed, 1e-05f);
    EXPECT_EQ(s.time, 45000);
    EXPECT_EQ(s.music, "a=b c");
    EXPECT_EQ(s.reproductionTimeMin, 250);
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}}));
}

TEST_F(LevelFileTest, ReadsCellRecordsOfAllThreeVersions) {
    const std::string records = record(1, RED) + record(1100, CYAN) + record(1230, PIT) +
                                record(0, BLUE) + record(1261, BLUE) + record(5, ERASE) +
                                record(6, MOUSE_HOLE) + record(7, CENTER) + record(2, GREEN) +
                                record(2, STRAWBERRY) + "\x01"s;
    const std::vector<std::pair<int, int>> expected{
        {1, RED}, {2, STRAWBERRY}, {1100, CYAN}, {1230, PIT}};
    load("v3\ntitle=Three\n\n" + records);
    EXPECT_EQ(pieces(), expected);
    // A record for cell 0 must not overwrite the centre.
    EXPECT_EQ(board.cells()[0].type, CENTER);
    EXPECT_EQ(board.settings.title, "Three");

    board.settings.title = "Kept";
    load("v2\n" + records);
    EXPECT_EQ(pieces(), expected);
    EXPECT_EQ(board.cells()[0].type, CENTER);
    EXPECT_EQ(board.settings.title, "Kept");

    const std::string triples = "320 77\n6\n" // cell 1, red
                                "321 77\n3\n" // off the grid
                                "320 45\n5\n" // the centre is never changed
                                "347 61\n9\n" // the eraser is no piece
                                "-220 365\n11\n"
                                "293 61\n1\n";
    const std::vector<std::pair<int, int>> fromTriples{{1, RED}, {6, BLACK}, {1260, PIT}};
    load("v1\n" + triples);
    EXPECT_EQ(pieces(), fromTriples);
    EXPECT_EQ(board.cells()[0].type, CENTER);
    load(triples);
    EXPECT_EQ(pieces(), fromTriples);
    load("320 77\n6\n347 61\nxyz\n293 61\n1\n");
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}}));

    load("v7\n" + record(1, RED));
    EXPECT_TRUE(pieces().empty());
    load("");
    EXPECT_TRUE(pieces().empty());
}

TEST_F(LevelFileTest, ForeignLineEndsAndAByteOrderMarkReadAsSomethingElse) {
    // After "v3" only the carriage return is skipped, so the header ends at once and its
    // text is taken for cell records: "tl" names cell 931 with bananas, the rest no piece.
    load("v3\r\ntitle=Hi\r\n\r\n" + record(1, RED));
    EXPECT_EQ(board.settings.title, "Untitled");
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}, {931, BANANAS}}));

    // A byte-order mark is no "v": the file is read as version 1 and yields nothing.
    load("\xEF\xBB\xBFv3\ntitle=Hi\n\n" + record(1, RED));
    EXPECT_EQ(board.settings.title, "Untitled");
    EXPECT_TRUE(pieces().empty());
    EXPECT_TRUE(board.colors.empty());
}

TEST_F(LevelFileTest, LoadingReplacesTheBoardColoursAndRestartsTheThrowTimer) {
    board.rotation = 0.7f;
    load("v3\naiLevel=3\nreproductionTimeMax=3000\n\n" + record(9, BLUE) + record(2, RED) +
         record(3, PIT) + record(4, BLUE) + record(700, YELLOW));
    EXPECT_EQ(board.rotation, 0.0f);
    EXPECT_EQ(board.colors, (std::vector<int>{RED, BLUE, YELLOW}));
    EXPECT_EQ(board.reproductionTimer.getDuration(), 3000u);
    EXPECT_TRUE(board.reproductionTimer.isRunning());

    board.cells()[5].startChange(400, GREEN);
    load("v3\ntitle=B\n\n" + record(1, GREEN) + record(8, GREEN) + record(11, COIN1));
    EXPECT_EQ(board.colors, (std::vector<int>{GREEN}));
    EXPECT_EQ(board.settings.aiLevel, 3); // B does not name it
    EXPECT_FALSE(board.cells()[5].isAnimating());
    EXPECT_EQ(pieces().size(), 3u);

    load("v3\n\n" + record(11, PIT));
    EXPECT_TRUE(board.colors.empty());
}

TEST_F(LevelFileTest, SavedLevelsLoadBackWhole) {
    TempFolder folder;
    const std::string path = folder / "map1";
    LevelSettings& s = board.settings;
    s.background = "bg/03/";
    s.uiMode = 2;
    s.rotationSpeed = -0.00125f;
    s.aiLevel = 2;
    s.reproductionTimeMin = 1500;
    s.reproductionTimeMax = 900;
    s.time = 61000;
    s.index = 65535;
    s.title = "Spiral of doom";
    s.music = "level_3";
    s.chanceOfFruit = 7;
    s.chanceOfPit = 12;
    s.pitMask = 2;
    s.holeMaskDiameter = 48;
    s.pitMaskDiameter = 40;
    std::srand(3);
    for (int i = 1; i < CirclesBase::cellCount; i += 1 + std::rand() % 5)
        board.cells()[i].setType(1 + std::rand() % 18);
    for (int i = 1; i < CirclesBase::cellCount; ++i) {
        if (!isPlaceableType(board.cells()[i].type))
            board.cells()[i].setType(NO_BALL);
    }
    place(board, {{1201, RED}, {1260, PIT}});
    const auto saved = pieces();
    ASSERT_TRUE(board.saveLevel(path));
    // The editor lists every "map*" file: nothing but the level may be left beside it.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"map1"});

    Circles loaded;
    std::istringstream in(readFile(path));
    loaded.loadLevel(in);
    std::ostringstream first, second;
    board.writeLevel(first);
    loaded.writeLevel(second);
    EXPECT_EQ(first.str(), second.str());
    EXPECT_EQ(loaded.settings.title, "Spiral of doom");

    LevelSettings header;
    readLevelSettingsFromFile(header, path);
    EXPECT_EQ(header.index, 65535);
    EXPECT_EQ(header.music, "level_3");
    LevelSettings untouched;
    readLevelSettingsFromFile(untouched, folder / "missing");
    EXPECT_EQ(untouched.title, "Untitled");

    // The older writers read back to the same pieces.
    for (auto save : {&CirclesBase::saveLevelV2, &CirclesBase::saveLevelV1}) {
        ASSERT_TRUE((board.*save)(path));
        std::istringstream old(readFile(path));
        Circles again;
        again.loadLevel(old);
        std::vector<std::pair<int, int>> got;
        for (int i = 1; i < CirclesBase::cellCount; ++i) {
            if (again.cells()[i].type != NO_BALL)
                got.push_back({i, again.cells()[i].type});
        }
        EXPECT_EQ(got, saved);
    }
}

TEST_F(LevelFileTest, StringsThatWouldBreakTheHeaderAreWrittenSafely) {
    board.settings.title = "Two\nlines";
    board.settings.music = "tab\there\r";
    place(board, {{1, RED}});
    std::ostringstream out;
    board.writeLevel(out);
    Circles loaded;
    std::istringstream in(out.str());
    loaded.loadLevel(in);
    EXPECT_EQ(loaded.settings.title, "Two lines");
    EXPECT_EQ(loaded.settings.music, "tab here ");
    EXPECT_EQ(loaded.settings.pitMaskDiameter, 32);
    EXPECT_EQ(loaded.cells()[1].type, RED);
}

TEST_F(LevelFileTest, AFailedSaveKeepsWhatWasThereAndSaysSo) {
    TempFolder folder;
    std::ostringstream errors;
    errorLog.addStream(&errors);
    EXPECT_FALSE(board.saveLevel(folder / "no/such/folder/map1"));
    // A folder in the way cannot be replaced by the file.
    std::filesystem::create_directory(folder / "map2");
    EXPECT_FALSE(board.saveLevel(folder / "map2"));
    // A full disk part way through leaves the old level whole.
    writeFile(folder / "map3", "v1\n");
    {
        FileSizeLimit diskFull(10);
        EXPECT_FALSE(board.saveLevel(folder / "map3"));
    }
    errorLog.removeStream(&errors);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "map2"));
    // No temporary of a failed save stays behind, beside the files or in the folder.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"map2", "map3"}));
    EXPECT_TRUE(folderEntries(folder / "map2").empty());
    EXPECT_NE(errors.str().find("Warning, "), std::string::npos);
    EXPECT_NE(errors.str().find("map2"), std::string::npos);
    EXPECT_NE(errors.str().find("map3"), std::string::npos);
    EXPECT_EQ(readFile(folder / "map3"), "v1\n");
    // No temporary is left beside them for the editor's list of maps to show.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"map2", "map3"}));
}

// Levels live in the game's datafile: one built here with Allegro's own tool.
TEST_F(LevelFileTest, LoadsLevelsByNameFromADatafile) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    TempFolder folder;
    writeFile(folder / "level.txt", "v3\ntitle=From data\nindex=17\nchanceOfPit=4\n\n" +
                                        record(1, PURPLE) + record(2, WHITE));
    const std::string dat = folder / "test.dat";
    const std::string quiet = " >/dev/null 2>&1";
    ASSERT_EQ(std::system(("dat -a -t DATA " + dat + " " + folder / "level.txt" + quiet).c_str()),
              0);
    ASSERT_EQ(std::system(("dat " + dat + " LEVEL_TXT NAME=LEVEL_ONE" + quiet).c_str()), 0);
    DataFile data(dat);
    ASSERT_TRUE(data.load());

    board.loadLevelFromDataFile("LEVEL_ONE", data);
    EXPECT_EQ(board.settings.title, "From data");
    EXPECT_EQ(board.colors, (std::vector<int>{PURPLE, WHITE}));

    LevelSettings header;
    readLevelSettingsFromDataFile(header, "LEVEL_ONE", data);
    EXPECT_EQ(header.index, 17);
    EXPECT_EQ(header.chanceOfPit, 4);
    LevelSettings untouched;
    readLevelSettingsFromDataFile(untouched, "NO_SUCH_LEVEL", data);
    EXPECT_EQ(untouched.title, "Untitled");

    // A missing level leaves the board reset, with its settings and colours as they were.
    board.rotation = 0.5f;
    board.loadLevelFromDataFile("NO_SUCH_LEVEL", data);
    EXPECT_EQ(board.rotation, 0.0f);
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(board.settings.title, "From data");
    EXPECT_EQ(board.colors, (std::vector<int>{PURPLE, WHITE}));
    data.unloadAll();
}

// Only data objects are level text: a picture, folder or module named like a level is
// missing, never its structure read as bytes of the object's stored size.
TEST_F(LevelFileTest, ANameOfAnotherKindOfObjectIsNoLevel) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    TempFolder folder;
    const std::string level = "v3\ntitle=Real\nindex=5\n\n" + record(1, PURPLE);
    writeDatafile(folder / "levels.dat",
                  {datafileFolder("levels", {textObject("real", level),
                                             pictureObject("picture", 64, 64, 1, 2, 3),
                                             datafileFolder("folder", {textObject("x", level)}),
                                             moduleObject("module", "tune")})});
    DataFile data(folder / "levels.dat");
    ASSERT_TRUE(data.load());
    for (const char* name : {"levels/picture", "levels/folder", "levels/module"}) {
        SCOPED_TRACE(name);
        LogCapture errors(errorLog);
        LevelSettings header;
        readLevelSettingsFromDataFile(header, name, data);
        EXPECT_EQ(header.title, "Untitled");
        board.settings.title = "Before";
        board.rotation = 0.5f;
        board.loadLevelFromDataFile(name, data);
        EXPECT_EQ(board.rotation, 0.0f);
        EXPECT_TRUE(pieces().empty());
        EXPECT_EQ(board.settings.title, "Before");
        EXPECT_EQ(errors.count("Warning, \"" + std::string(name) + "\" in datafile \"" +
                               (folder / "levels.dat") +
                               "\" is no data object and was taken as missing."),
                  2)
            << errors.raw();
    }
    board.loadLevelFromDataFile("levels/real", data);
    EXPECT_EQ(board.settings.title, "Real");
    data.unloadAll();
}

// The editor and the menus' own levels read the file they write, byte for byte.
TEST_F(LevelFileTest, LoadsALevelFromItsFileAndTreatsAnUnreadableOneAsMissing) {
    TempFolder folder;
    writeFile(folder / "map1", "v3\ntitle=Mine\n\n" + record(1, RED) + record(1260, PIT));
    board.rotation = 0.25f;
    EXPECT_TRUE(board.loadLevelFromFile(folder / "map1"));
    EXPECT_EQ(board.settings.title, "Mine");
    EXPECT_EQ(pieces(), (std::vector<std::pair<int, int>>{{1, RED}, {1260, PIT}}));
    EXPECT_EQ(board.colors, std::vector<int>{RED});
    EXPECT_EQ(board.rotation, 0.0f);

    // Missing: the board is emptied and keeps its settings and colours.
    board.rotation = 0.5f;
    EXPECT_FALSE(board.loadLevelFromFile(folder / "map2"));
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(board.rotation, 0.0f);
    EXPECT_EQ(board.settings.title, "Mine");
    EXPECT_EQ(board.colors, std::vector<int>{RED});
}

} // namespace
