// The loader thread, the loading screen's passes and fade, its pictures, and the data check.
#include "app/loading_screen.hpp"

#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/sound.hpp"
#include "support/log_capture.hpp"
#include "support/temp_folder.hpp"
#include "support/test_datafile.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// The loader reads the text at PRELOAD/LIST as the names of the pictures to queue.
DatafileObject preloadList(const std::string& text) {
    return datafileFolder("PRELOAD", {textObject("LIST", text)});
}

class LoadingTest : public ::testing::Test {
protected:
    // Colour conversion is off so loaded pictures keep their own format; settings are saved
    // because tests change them.
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_conversion(COLORCONV_NONE);
        saved = settings;
    }
    // Frees the font, sounds and loaded data so the next test starts without them.
    void TearDown() override {
        settings = saved;
        clearDefaultFont();
        shutdownSound();
        gameData.unloadAll();
    }
    // The game's datafile for this test, with a picture folder and two sound effects beside
    // what the test adds.
    void writeData(std::vector<DatafileObject> objects) {
        // Every datafile carries pics/a/0 (2 by 2), pics/b/0 (3 by 1), two sound effects and a
        // text "hello" for a preload list to name.
        objects.push_back(
            datafileFolder("pics", {datafileFolder("a", {pictureObject("0", 2, 2, 255, 0, 0)}),
                                    datafileFolder("b", {pictureObject("0", 3, 1, 0, 0, 255)})}));
        objects.push_back(datafileFolder(
            "sfx", {sampleObject("0", "test::one"), sampleObject("1", "test::two")}));
        objects.push_back(textObject("hello", "not a picture"));
        // With the password, as the loader reads the game's datafile.
        useAsGameData(folder / "data.dat", objects);
    }
    // Runs loadDataThread on this thread with its own lock, expects 0, and returns the queued
    // names in order, each required to have data.
    std::vector<std::string> runLoader(PreloadQueue& queue) {
        Mutex lock;
        LoaderContext context{&queue, &lock};
        EXPECT_EQ(loadDataThread(&context), 0);
        std::vector<std::string> names;
        for (const PreloadItem& item : queue) {
            EXPECT_NE(item.data, nullptr) << item.name;
            names.push_back(item.name);
        }
        return names;
    }

    TempFolder folder;
    Settings saved;
};

TEST_F(LoadingTest, TheLoaderQueuesTheListedPicturesInLowerCaseAndLoadsTheSounds) {
    // Line ends of either kind; a name from "bg.dat"; a missing name, an empty line and two
    // objects that are no pictures.
    writeData({preloadList("Pics/A/0\r\nmissing\r\n\r\nsingle/pic/0\nHELLO\nsingle/note\n"
                           "PICS/B/0")});
    LogCapture log(gameLog);
    LogCapture errors(errorLog);
    PreloadQueue queue;

    // Names are lower-cased; "missing" is dropped without an error line, as errors below holds
    // only three.
    EXPECT_EQ(runLoader(queue), (std::vector<std::string>{"pics/a/0", "single/pic/0", "pics/b/0"}));
    EXPECT_EQ(static_cast<BITMAP*>(queue[1].data)->w, 2) << "the picture of bg.dat";
    EXPECT_EQ(errors.lines(),
              (std::vector<std::string>{
                  "Warning, empty name in \"PRELOAD/LIST\" skipped.",
                  "Warning, preload \"hello\" is not a picture and was skipped.",
                  "Warning, preload \"single/note\" is not a picture and was skipped."}));
    const auto lines = log.lines();
    const std::vector<std::string> steps{"Loading datafile.", "Datafile loaded.",
                                         "Loading sound effects.", "Sound effects loaded."};
    // Each search starts at the previous match, so the four steps must appear in this order, other
    // lines allowed between.
    auto at = lines.begin();
    for (const std::string& step : steps) {
        at = std::find(at, lines.end(), step);
        ASSERT_NE(at, lines.end()) << step;
    }
    // The loader leaves gameData set to bg.dat's path.
    EXPECT_EQ(gameData.fileName(), bgDataFilePath());
    EXPECT_EQ(soundEffects.size(), 2u);
    EXPECT_EQ(soundEffects.count("test::two"), 1u);
    EXPECT_NE(musicTrack, nullptr);
}

// Both cases queue nothing yet load both sounds; sound and data are released between cases so the
// count starts over.
TEST_F(LoadingTest, WithoutAListOrWithoutBigCachingNothingIsQueuedButTheSoundsLoad) {
    const struct {
        bool list;
        bool cacheBigStuff;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        writeData(c.list ? std::vector<DatafileObject>{preloadList("pics/a/0\n")}
                         : std::vector<DatafileObject>{});
        settings.shouldCacheBigStuff = c.cacheBigStuff;
        PreloadQueue queue;
        EXPECT_TRUE(runLoader(queue).empty()) << c.list;
        EXPECT_EQ(soundEffects.size(), 2u);
        shutdownSound();
        gameData.unloadAll();
    }
}

TEST_F(LoadingTest, AnUnreadableDatafileIsNotReportedAsLoaded) {
    // Bytes that form no datafile: the loader logs its start but never "Datafile loaded.", still
    // loads the sounds, and objects then come from bg.dat.
    writeFile(folder / "data.dat", "slh.ALL.garbage");
    gameData.setFileName(folder / "data.dat");
    LogCapture log(gameLog);
    LogCapture errors(errorLog);
    PreloadQueue queue;

    EXPECT_TRUE(runLoader(queue).empty());
    EXPECT_TRUE(log.has("Loading datafile."));
    EXPECT_FALSE(log.has("Datafile loaded."));
    EXPECT_TRUE(log.has("Sound effects loaded."));
    // rfind at position 0 matches only a line that starts with the warning.
    EXPECT_NE(std::find_if(errors.lines().begin(), errors.lines().end(),
                           [](const std::string& line) {
                               return line.rfind("Warning, unable to load the datafile", 0) == 0;
                           }),
              errors.lines().end());
    // The objects now come from "bg.dat".
    std::string single = "single/note";
    EXPECT_NE(gameData.get(single), nullptr);
}

TEST_F(LoadingTest, PassesTakeAPictureAndAGlyphPerRoundForTheirSliceAndEndWithTheLastGlyph) {
    // An empty slice still does one round a pass; a long one does all in the first pass. Either
    // way a picture goes with each glyph and the rest are dropped.
    const struct {
        std::chrono::microseconds slice;
        int passes;
    } cases[] = {{std::chrono::microseconds(0), 5}, {std::chrono::hours(1), 1}};
    for (const auto& c : cases) {
        // Four font objects, one of them with an unusable name, and more pictures than rounds.
        writeData({preloadList("pics/a/0\npics/b/0\npics/a/0\npics/b/0\npics/a/0\npics/b/0\n"
                               "single/pic/0\n"),
                   fontFolder({pictureObject("65", 8, 16, 255, 255, 255),
                               pictureObject("A", 8, 16, 0, 0, 0),
                               pictureObject("66", 8, 16, 255, 255, 255),
                               pictureObject("67", 8, 16, 255, 255, 255)})});
        LogCapture log(gameLog);
        {
            DataLoading loading;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Yields until the loader thread finishes, giving up after 30 s so a stuck loader
            // fails the test instead of hanging it.
            while (!loading.loaderDone() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_TRUE(loading.loaderDone());
            ASSERT_EQ(loading.queued(), 7u);

            int passes = 1;
            // step returns true on the pass that ends loading. A zero slice still does one round a
            // pass: four font objects plus the round finding none make 5.
            while (!loading.step(c.slice))
                ++passes;
            // One round per font object, and the round that finds no more.
            EXPECT_EQ(passes, c.passes) << c.slice.count();
            // Seven queued less one picture per round over five rounds leaves 2.
            EXPECT_EQ(loading.queued(), 2u) << "one picture per round; the rest are dropped";
            // "A" is no glyph number, so three of the four font objects become glyphs.
            EXPECT_EQ(defaultFont()->glyphCount(), 3);
        }
        EXPECT_EQ(log.count("Loading font1."), 1);
        EXPECT_TRUE(
            log.has("Font loader warning \"A\" skipped due to being invalid glyph number."));
        clearDefaultFont();
        shutdownSound();
        gameData.unloadAll();
    }
}

// The destructor must wait for the loader: the music track and sounds, set at its end, are present
// once the block closes.
TEST_F(LoadingTest, EndingTheLoadingEarlyWaitsForTheLoader) {
    // As when a pass throws: the queue and the lock go only after the loader is through.
    writeData({preloadList("pics/a/0\npics/b/0\n")});
    { DataLoading loading; }
    EXPECT_NE(musicTrack, nullptr) << "the loader's last step";
    EXPECT_EQ(soundEffects.size(), 2u);
}

// The fade starts at 1000: 0 there, 0.5 at 1400, 1 at 1800; still 1 at 1801, it falls 800 ms to 0
// at 2601, then rises again from 2602, reaching 0.5 at 3002.
TEST(LoadingFadeTest, RisesOver800MsThenFallsAgain) {
    LoadingFade fade(1000);
    const struct {
        std::uint32_t at;
        float value;
    } passes[] = {{1000, 0.0f}, {1400, 0.5f}, {1800, 1.0f}, {1801, 1.0f},
                  {2201, 0.5f}, {2601, 0.0f}, {2602, 0.0f}, {3002, 0.5f}};
    for (const auto& pass : passes)
        EXPECT_FLOAT_EQ(fade.value(pass.at), pass.value) << pass.at;
}

TEST(LoadingPictureTest, WordsKeepTheirComponentsAndDirect3DExchangesRedAndBlue) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    // The first word reads as alpha 0x80, red 0x10, green 0x20, blue 0x30; the second has alpha 0.
    const std::uint32_t pixels[2] = {0x80102030u, 0x00FF00FFu};
    for (int kind : {int(DRIVER_OPENGL), int(DRIVER_SOFTWARE), int(DRIVER_DIRECT3D)}) {
        BITMAP* picture =
            makeLoadingPicture(pixels, 2, 1, makeRenderer(DriverKind(kind))->exchangesRedAndBlue());
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(bitmap_color_depth(picture), 32);
        const int first = _getpixel32(picture, 0, 0);
        // Only the Direct3D renderer reports exchanging red and blue, so only it gets red 0x30 and
        // blue 0x10.
        const bool swapped = kind == DRIVER_DIRECT3D;
        EXPECT_EQ(geta32(first), 0x80) << kind;
        EXPECT_EQ(getr32(first), swapped ? 0x30 : 0x10) << kind;
        EXPECT_EQ(getg32(first), 0x20) << kind;
        EXPECT_EQ(getb32(first), swapped ? 0x10 : 0x30) << kind;
        EXPECT_EQ(geta32(_getpixel32(picture, 1, 0)), 0) << kind;
        destroy_bitmap(picture);
    }
}

// checkGameData throws a const char*: with the font alone the page is reported, with the page
// alone the font, and with both nothing is thrown.
TEST_F(LoadingTest, AStartNeedsTheFirstPageAndTheFont) {
    const auto glyphs = fontFolder({pictureObject("65", 8, 16, 255, 255, 255)});
    const struct {
        std::vector<DatafileObject> objects;
        const char* failure;
    } cases[] = {
        {{glyphs},
         "Unable to load the first page \"gui/entry\" from the game's datafile or bg.dat."},
        {{datafileFolder("gui", {textObject("entry", "Window\n")})},
         "Unable to load the font \"fonts/font1\" from the game's datafile or bg.dat."},
        {{glyphs, datafileFolder("gui", {textObject("entry", "Window\n")})}, nullptr},
    };
    for (const auto& c : cases) {
        writeDatafile(folder / "data.dat", c.objects);
        gameData.setFileName(folder / "data.dat");
        ASSERT_TRUE(gameData.load());
        // The file name is set to bg.dat's path after loading, as the loader leaves it.
        gameData.setFileName(bgDataFilePath());
        loadDefaultFont();
        // If checkGameData returns, the case must expect no failure; if it throws, the text must
        // match exactly.
        try {
            checkGameData();
            EXPECT_EQ(c.failure, nullptr);
        } catch (const char* text) {
            ASSERT_NE(c.failure, nullptr) << text;
            EXPECT_STREQ(text, c.failure);
        }
        clearDefaultFont();
        gameData.unloadAll();
    }
}

} // namespace
