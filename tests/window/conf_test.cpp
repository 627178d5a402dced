/*
 * Runs the platform object Conf through each renderer (OpenGL, software and Direct3D, one run per
 * parameter) and checks what the rest of the game relies on: only one live instance, recorded in
 * the global currentConf; cleanup after a failed construction; the renderer's log lines; how
 * full-screen and window requests are handled; clearing and presenting frames; close-button and
 * switch events; and a complete shutdown on destruction. Several tests destroy a Conf and then
 * build another, and each of them calls allegro_init first, because destroying a Conf ends
 * Allegro. The shared settings object decides the mode, so tests set it before they construct a
 * Conf.
 */
#include "app/conf.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "media/corner_close_button.hpp"
#include "media/render/software/screen_buffer.hpp"
#include "platform/x11_window.hpp"
#include "support/log_capture.hpp"
#include "support/screen_pixels.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ when AddressSanitizer is on, while Clang reports it through
// __has_feature, so both are checked. Any other compiler is treated as not sanitized.
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool underAddressSanitizer = false;
#endif

// Each TEST_P below runs once for every DriverKind listed in INSTANTIATE_TEST_SUITE_P at the end
// of the file.
class ConfTest : public WindowFixture<::testing::TestWithParam<DriverKind>> {
protected:
    void TearDown() override {
        WindowFixture::TearDown();
        // The close-button quit request stays set once it is made (see
        // TheCloseButtonIsAQuitRequestForeverAfter), so it is cleared here to keep later tests
        // from starting with a quit already requested.
        closeButtonPressed = false;
    }
};

TEST_P(ConfTest, OnlyOneInstanceAtATime) {
    Conf conf(1, GetParam());
    EXPECT_EQ(currentConf, &conf);
    try {
        // The second constructor throws a C string and does not replace currentConf, so the first
        // instance keeps working.
        Conf second(1, GetParam());
        FAIL() << "a second instance was built";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Multiple Conf instances are not allowed.");
    }
    EXPECT_EQ(currentConf, &conf);
    // The first instance still draws.
    conf.beginFrame();
    conf.clearFrame();
    EXPECT_TRUE(near(screenPixel(10, 10), {0, 0, 0}));
    conf.present();
}

TEST_P(ConfTest, AFailedConstructionIsReleasedAndAnotherCanFollow) {
    {
        LogCapture log(gameLog);
        // A software mode of this depth does not exist.
        settings.colorDepth = 13;
        try {
            Conf failed(1, DRIVER_SOFTWARE);
            FAIL() << "a mode of depth 13 was set";
        } catch (const char* text) {
            EXPECT_STREQ(text, "Unable to set software graphics mode.");
        }
        EXPECT_TRUE(log.has("Trying to load software renderer."));
        EXPECT_FALSE(log.has("Software Renderer loaded successfully."));
        // Even after a throw part-way through construction, the global is back to null, so a later
        // Conf is not turned away as a second instance.
        EXPECT_EQ(currentConf, nullptr);
        // This is restored inside the block so that the Direct3D attempt and the final
        // construction get a depth that can be set.
        settings.colorDepth = 32;
    }
    // Allegro's X11 driver sizes a window's image in an int: 30000x30000 overflows it into a
    // request that malloc refuses, the failure wanted here, and that AddressSanitizer aborts on.
    if (!underAddressSanitizer) {
        // Allegro is started again before each new construction after the one that failed.
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
        LogCapture log(gameLog);
        settings.screenWidth = 30000;
        settings.screenHeight = 30000;
        try {
            Conf failed(1, DRIVER_DIRECT3D);
            FAIL() << "a Direct3D window of 30000x30000 was made";
        } catch (const char* text) {
            EXPECT_STREQ(text, "Unable to setup allegro to work with Direct-X.");
        }
        EXPECT_TRUE(log.has("Trying to load D3D renderer."));
        EXPECT_FALSE(log.has("D3D Renderer loaded successfully."));
        EXPECT_EQ(currentConf, nullptr);
        // Putting the default size back lets the last construction in this test succeed.
        settings.screenWidth = 640;
        settings.screenHeight = 480;
    }
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    // A normal construction for the tested renderer after both failures shows that nothing was
    // left behind.
    Conf conf(1, GetParam());
    EXPECT_EQ(currentConf, &conf);
    EXPECT_EQ(conf.driverKind(), GetParam());
}

TEST_P(ConfTest, LogsTheRendererBeforeAndAfterItsSetUp) {
    LogCapture log(gameLog);
    Conf conf(1, GetParam());
    const std::string name = rendererName(GetParam());
    const auto lines = log.lines();
    const std::string trying = GetParam() == DRIVER_OPENGL     ? "Trying to load OpenGL renderer."
                               : GetParam() == DRIVER_SOFTWARE ? "Trying to load software renderer."
                                                               : "Trying to load D3D renderer.";
    // For Direct3D the success line says "D3D" instead of the renderer's name, so that case is
    // built separately.
    const std::string loaded = (GetParam() == DRIVER_DIRECT3D ? std::string("D3D") : name) +
                               " Renderer loaded successfully.";
    const auto first = std::find(lines.begin(), lines.end(), trying);
    ASSERT_NE(first, lines.end());
    // The search for the success line begins at the "trying" line, so the test also requires that
    // the success line come after it.
    EXPECT_NE(std::find(first, lines.end(), loaded), lines.end());
    if (GetParam() == DRIVER_SOFTWARE) {
        // The buffering mode continues the success line's stamp with no line end of its own.
        EXPECT_NE(log.raw().find("Software Renderer loaded successfully.\n("), std::string::npos);
        EXPECT_NE(log.raw().find("): Using mode 'Double Buffer'"), std::string::npos);
    }
}

// Window flags of 2 together with a full-screen setting ask for a full screen. Whatever the server
// grants, the driver and the window shown must both end up at 640x480.
TEST_P(ConfTest, AFullScreenTheServerRefusesFallsBackToAWindow) {
    settings.fullscreen = true;
    LogCapture errors(errorLog);
    Conf conf(2, GetParam());
    EXPECT_EQ(gfx_driver->w, 640);
    EXPECT_EQ(gfx_driver->h, 480);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(platform::shownWindowSize("Quorbel", w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    bool warned = false;
    // rfind with a start position of 0 only matches at the start of the line, so this is a
    // starts-with test over every error line.
    for (const std::string& line : errors.lines())
        warned = warned || line.rfind("Warning: Unable to set full screen", 0) == 0;
    // X11's full screen without OpenGL sometimes does come up at the asked size; then it may
    // stay.
    if (GetParam() == DRIVER_OPENGL) {
        // A warning is required only for OpenGL. The other renderers may get a real full screen,
        // in which case they never warn.
        EXPECT_TRUE(warned) << errors.raw();
    }
    // The window draws and shows frames.
    conf.beginFrame();
    conf.clearFrame();
    EXPECT_TRUE(near(screenPixel(320, 240), {0, 0, 0}));
    conf.present();
}

TEST_P(ConfTest, WindowFlagsOfAWindowAskForOneWhateverTheSettingsSay) {
    // A start in safe mode asks for a window while the settings keep the player's full screen.
    settings.fullscreen = true;
    LogCapture errors(errorLog);
    Conf conf(1, GetParam());
    // Window flags of 1 win over the full-screen setting: no full screen is attempted, so no
    // fallback warning can appear.
    EXPECT_TRUE(is_windowed_mode());
    for (const std::string& line : errors.lines())
        EXPECT_EQ(line.rfind("Warning: Unable to set full screen", 0), std::string::npos) << line;
    EXPECT_EQ(cornerCloseButton(), nullptr) << "a window has no corner close button";
}

TEST_P(ConfTest, ClearingPaintsOpaqueBlackOverTheLastFrame) {
    Conf conf(1, GetParam());
    // Every frame is painted white before it is presented, so black at both corners after the next
    // clear shows that the clear covered the whole previous frame.
    for (int frame = 0; frame < 3; ++frame) {
        conf.beginFrame();
        conf.clearFrame();
        EXPECT_TRUE(near(screenPixel(0, 0), {0, 0, 0})) << screenPixel(0, 0);
        EXPECT_TRUE(near(screenPixel(639, 479), {0, 0, 0}));
        paintFrame({255, 255, 255});
        conf.present();
    }
}

using SoftwareConfTest = WindowFixture<>;

TEST_F(SoftwareConfTest, PresentCopiesTheFrameToTheScreen) {
    Conf conf(1, DRIVER_SOFTWARE);
    conf.beginFrame();
    conf.clearFrame();
    // Drawing goes into drawTarget, and the screen keeps its old pixel until present copies the
    // buffer across.
    rectfill(drawTarget, 10, 10, 20, 20, makecol(255, 0, 0));
    EXPECT_EQ(getpixel(screen, 15, 15), makecol(0, 0, 0));
    conf.present();
    EXPECT_EQ(getpixel(screen, 15, 15), makecol(255, 0, 0));
}

TEST_P(ConfTest, TheCloseButtonIsAQuitRequestForeverAfter) {
    Conf conf(1, GetParam());
    EXPECT_FALSE(Conf::quitRequested());
    onCloseButton();
    EXPECT_TRUE(Conf::quitRequested());
    // Asking again still returns true, so quitRequested does not use up the close-button event.
    EXPECT_TRUE(Conf::quitRequested());
}

TEST_P(ConfTest, SwitchesAreReportedOnceEach) {
    Conf conf(1, GetParam());
    EXPECT_FALSE(conf.switchedAway());
    onSwitchOut();
    EXPECT_FALSE(conf.isActive());
    EXPECT_TRUE(conf.switchedAway());
    // A second query after one switch returns false: each switch-away or switch-in is reported to
    // one caller only.
    EXPECT_FALSE(conf.switchedAway());
    onSwitchIn();
    EXPECT_TRUE(conf.isActive());
    EXPECT_TRUE(conf.switchedIn());
    EXPECT_FALSE(conf.switchedIn());
}

TEST_P(ConfTest, DestructionTakesEverythingDown) {
    // AllegroGL puts its drivers into the system driver, which outlives allegro_exit.
    const auto drivers = system_driver->gfx_drivers;
    { Conf conf(1, GetParam()); }
    EXPECT_EQ(currentConf, nullptr);
    EXPECT_EQ(drawTarget, nullptr);
    // Allegro is shut down and can start again for the next instance.
    ASSERT_EQ(allegro_init(), 0) << allegro_error;
    EXPECT_EQ(system_driver->gfx_drivers, drivers) << "AllegroGL was left installed";
    Conf again(1, GetParam());
    EXPECT_EQ(currentConf, &again);
}

// A damaged "settings.txt" never stops the game: a size or depth no renderer can set up (some
// crashed the X11 set-up, hung OpenGL's or aborted) is put back to its default before the
// mode is set, once, with one warning, and the file keeps the default.
TEST_P(ConfTest, ScreenSettingsNoRendererCanUseAreReplacedByTheDefaults) {
    // width, height and depth are the values expected after loading; warned says whether exactly
    // one "Warning, " line is expected.
    struct Case {
        const char* lines;
        int width;
        int height;
        int depth;
        bool warned;
    };
    // Only the bad field is reset. For example, width 8193 with height 600 gives 640x600, and
    // height 8193 with width 800 gives 800x480.
    const Case cases[] = {
        {"screenWidth=0\n", 640, 480, 32, true},
        {"screenHeight=-480\n", 640, 480, 32, true},
        {"screenWidth=-640\nscreenHeight=-480\ncolorDepth=-32\n", 640, 480, 32, true},
        {"screenWidth=100000\nscreenHeight=100000\n", 640, 480, 32, true},
        {"screenWidth=2147483647\nscreenHeight=1\n", 640, 480, 32, true},
        {"screenWidth=8193\nscreenHeight=600\n", 640, 600, 32, true},
        {"screenWidth=800\nscreenHeight=8193\n", 800, 480, 32, true},
        {"colorDepth=13\n", 640, 480, 32, true},
        {"colorDepth=0\n", 640, 480, 32, true},
        {"screenWidth=800\nscreenHeight=600\ncolorDepth=16\n", 800, 600, 16, false},
        {"screenWidth=320\nscreenHeight=200\ncolorDepth=15\n", 320, 200, 15, false},
        {"colorDepth=24\n", 640, 480, 24, false},
    };
    const std::string path = folder / "settings.txt";
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The first case runs on the Allegro the fixture started. Each later case restarts it,
        // because the Conf at the end of the loop body shuts it down.
        if (!first) {
            ASSERT_EQ(allegro_init(), 0) << allegro_error;
        }
        first = false;
        // Each case starts again from the saved settings, so no value carries over from an earlier
        // case.
        settings = saved;
        settings.fullscreen = false;
        settings.path = path;
        writeFile(path, c.lines);
        LogCapture errors(errorLog);
        settings.load();
        int warnings = 0;
        for (const std::string& line : errors.lines())
            warnings += line.rfind("Warning, ", 0) == 0;
        EXPECT_EQ(warnings, c.warned ? 1 : 0) << errors.raw();
        EXPECT_EQ(settings.screenWidth, c.width);
        EXPECT_EQ(settings.screenHeight, c.height);
        EXPECT_EQ(settings.colorDepth, c.depth);
        const std::string written = readFile(path);
        // After a warning the file is rewritten with all three values, in this order. Without one,
        // the file stays byte for byte as written.
        if (c.warned) {
            EXPECT_NE(written.find("screenWidth=" + std::to_string(c.width) +
                                   "\nscreenHeight=" + std::to_string(c.height) +
                                   "\ncolorDepth=" + std::to_string(c.depth) + "\n"),
                      std::string::npos)
                << written;
        } else {
            EXPECT_EQ(written, c.lines);
        }
        {
            // The renderer must actually set the mode at the loaded size, which shows that the
            // defaults put back are ones it can use.
            Conf conf(1, GetParam());
            EXPECT_EQ(gfx_driver->w, c.width);
            EXPECT_EQ(gfx_driver->h, c.height);
        }
    }
}

// The name generator turns each renderer's name into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Renderers, ConfTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D),
                         [](const auto& info) { return std::string(rendererName(info.param)); });

} // namespace
