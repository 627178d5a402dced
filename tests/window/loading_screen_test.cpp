// The platform object's start-up behind the loading screen, and its music thread's end.
#include "app/loading_screen.hpp"

#include "app/conf.hpp"
#include "app/loading_pictures.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "media/sound.hpp"
#include "support/log_capture.hpp"
#include "support/manual_clock.hpp"
#include "support/screen_pixels.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using LoadingScreenTest = WindowFixture<::testing::TestWithParam<DriverKind>>;

TEST_P(LoadingScreenTest, ThePlatformObjectComesUpWithTheDataFontAndSounds) {
    useAsGameData(
        folder / "data.dat",
        {fontFolder({pictureObject("65", 8, 16, 255, 255, 255),
                     pictureObject("66", 8, 16, 255, 255, 255),
                     pictureObject("67", 8, 16, 255, 255, 255)}),
         datafileFolder("PRELOAD", {textObject("LIST", "Pics/A/0\nsingle/pic/0\n")}),
         datafileFolder("pics", {datafileFolder("a", {pictureObject("0", 4, 4, 0, 0, 255)})}),
         datafileFolder("sfx", {sampleObject("0", "test::one")})});
    LogCapture log(gameLog);
    conf = std::make_unique<Conf>(1, GetParam());

    EXPECT_EQ(defaultFont()->glyphCount(), 3);
    EXPECT_EQ(soundEffects.count("test::one"), 1u);
    EXPECT_NE(musicTrack, nullptr);
    EXPECT_EQ(gameData.fileName(), bgDataFilePath());
    const auto lines = log.lines();
    auto at = lines.begin();
    for (const char* step : {"Loading loading screen graphics.", "Loaded successfully.",
                             "Loading datafile.", "Datafile loaded.", "Loading sound effects.",
                             "Sound effects loaded.", "Loading font1."}) {
        // The software renderer leaves its last line open, so a step may end that line.
        at = std::find_if(at, lines.end(), [step](const std::string& line) {
            const std::string text = step;
            return line.size() >= text.size() &&
                   line.compare(line.size() - text.size(), text.size(), text) == 0;
        });
        ASSERT_NE(at, lines.end()) << step;
    }

    // The preloaded pictures wait as textures under their names; the software renderer draws
    // the pictures themselves and preloads nothing.
    const bool preloads = GetParam() == DRIVER_OPENGL;
    EXPECT_EQ(isTextureNameCached("pics/a/0"), preloads);
    EXPECT_EQ(isTextureNameCached("single/pic/0"), preloads);

    if (GetParam() == DRIVER_SOFTWARE) {
        // The last loading frame stays in the buffer: the disc centred on (320, 240).
        const std::uint32_t word = loadingDiscPixels[14 * loadingDiscWidth + 64];
        ASSERT_EQ(word >> 24, 0xFFu);
        const Rgb disc = screenPixel(320, 190);
        EXPECT_TRUE(near(disc, {int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), disc.b}))
            << disc;
        EXPECT_GE(disc.b, int((word & 0xFF) * 6 / 7) - 3) << "blue dips by a seventh at most";
        EXPECT_TRUE(near(screenPixel(320, 170), {0, 0, 0}));
        EXPECT_TRUE(near(screenPixel(250, 190), {0, 0, 0}));
    }
}

// A signal or the close button during loading ends the loading screen before its next pass,
// whatever the loader has done by then, not only once the menus run; the loader is through
// before the platform object is.
TEST_P(LoadingScreenTest, AQuitRequestEndsTheLoadingBeforeTheFont) {
    useAsGameData(folder / "data.dat", {fontFolder({pictureObject("65", 8, 16, 255, 255, 255),
                                                    pictureObject("66", 8, 16, 255, 255, 255),
                                                    pictureObject("67", 8, 16, 255, 255, 255)}),
                                        datafileFolder("sfx", {sampleObject("0", "test::one")})});
    LogCapture log(gameLog);
    closeButtonPressed = true;
    conf = std::make_unique<Conf>(1, GetParam());
    closeButtonPressed = false;

    EXPECT_TRUE(log.has("Quitting from X close button click")) << log.raw();
    EXPECT_EQ(defaultFont()->glyphCount(), 0) << "the quit came before the first pass";
    EXPECT_EQ(soundEffects.count("test::one"), 1u) << "the loader ran to its end";
    EXPECT_EQ(gameData.fileName(), bgDataFilePath());
}

INSTANTIATE_TEST_SUITE_P(Renderers, LoadingScreenTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_SOFTWARE), [](const auto& info) {
                             return std::string(info.param == DRIVER_OPENGL ? "OpenGL"
                                                                            : "Software");
                         });

// Notes every rest the music thread asks for, whether Conf had begun to go by then, and when
// the threads that rested have ended.
class RestRecorder : public ManualClock {
public:
    explicit RestRecorder(std::thread::id mainThread) : mainThread(mainThread) {}
    void rest(unsigned milliseconds) override {
        if (std::this_thread::get_id() != mainThread) {
            // Destroyed as the thread exits, after its last rest.
            thread_local ThreadEnd end(this);
            std::lock_guard<std::mutex> lock(mutex);
            (releasing ? restsAfterRelease : restsBefore).push_back(milliseconds);
        }
        ManualClock::rest(milliseconds);
        if (destroyed)
            ++restsEndedAfterDestruction;
    }
    std::size_t before() {
        std::lock_guard<std::mutex> lock(mutex);
        return restsBefore.size();
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        releasing = true;
    }
    // False when a thread that rested has not ended within the bound.
    bool waitForThreadsToEnd(std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(mutex);
        return ended.wait_for(lock, bound, [this] { return threadsResting == 0; });
    }

    std::mutex mutex;
    std::vector<unsigned> restsBefore, restsAfterRelease;
    std::atomic<bool> destroyed{false};
    std::atomic<int> restsEndedAfterDestruction{0};

private:
    struct ThreadEnd {
        explicit ThreadEnd(RestRecorder* recorder) : recorder(recorder) {
            std::lock_guard<std::mutex> lock(recorder->mutex);
            ++recorder->threadsResting;
        }
        ~ThreadEnd() {
            std::lock_guard<std::mutex> lock(recorder->mutex);
            --recorder->threadsResting;
            recorder->ended.notify_all();
        }
        RestRecorder* recorder;
    };

    std::thread::id mainThread;
    bool releasing = false;
    int threadsResting = 0;
    std::condition_variable ended;
};

TEST(MusicThreadExitTest, DestroyingConfEndsTheMusicThreadWithinOneRest) {
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    const Settings saved = settings;
    settings.fullscreen = false;
    gameData.setFileName("no such file");
    RestRecorder clock(std::this_thread::get_id());
    {
        Conf conf(1, DRIVER_SOFTWARE);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (clock.before() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GE(clock.before(), 3u) << "the music thread polls";
        clock.release();
    }
    clock.destroyed = true;
    settings = saved;
    // Every rest of the thread ends before the thread does: one that ends from here on was
    // still running when the destructor returned.
    ASSERT_TRUE(clock.waitForThreadsToEnd(std::chrono::seconds(30))) << "the music thread runs on";
    EXPECT_EQ(clock.restsEndedAfterDestruction, 0);
    std::lock_guard<std::mutex> lock(clock.mutex);
    // At most the rest it was about to begin when the mutex came free.
    EXPECT_LE(clock.restsAfterRelease.size(), 1u);
    for (unsigned wait : clock.restsBefore)
        EXPECT_LE(wait, 20u);
}

} // namespace
