// The corner quit button: which frame it shows and when a click counts, through the platform
// object that polls it.
#include "media/corner_close_button.hpp"

#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/bitmap.hpp"
#include "media/color.hpp"
#include "support/screen_pixels.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The size of every button frame picture in pixels. The hit tests and drawing checks below are
// worked out from these values.
constexpr int buttonW = 20;
constexpr int buttonH = 16;

// Builds a datafile folder named after the state, holding a single solid picture "0", so its
// colour tells which frame is shown.
DatafileObject buttonFrame(const std::string& state, int r, int g, int b) {
    return datafileFolder(state, {pictureObject("0", buttonW, buttonH, r, g, b)});
}

// none means no frame exists, which is the case when the datafile has no button pictures.
enum class Shown { none, inactive, hover, active };

class CornerCloseButtonTest : public WindowFixture<> {
protected:
    void TearDown() override {
        // The global registration is dropped before the button is freed, so the global never
        // points at a destroyed object.
        setCornerCloseButton(nullptr);
        button.reset();
        WindowFixture<>::TearDown();
    }
    void startConf(bool withPictures, int windowFlags) {
        std::vector<DatafileObject> objects;
        // The frames are red for inactive, green for hover and blue for active. shown() reads them
        // back by these colours.
        if (withPictures)
            objects.push_back(datafileFolder(
                "GUI", {datafileFolder("MINIBUTTON", {buttonFrame("INACTIVE", 255, 0, 0),
                                                      buttonFrame("HOVER", 0, 255, 0),
                                                      buttonFrame("ACTIVE", 0, 0, 255)})}));
        useAsGameData(folder / "data.dat", objects);
        conf = std::make_unique<Conf>(windowFlags, DRIVER_SOFTWARE);
    }
    // The virtual display gives no full screen: the button is put up in the window as a full
    // screen would have it, polled by the platform object's quit requests.
    void start(bool withPictures) {
        startConf(withPictures, 1);
        button = std::make_unique<CornerCloseButton>("MISC/QUITBUTTON/");
        // Once registered, the button is polled whenever Conf::quitRequested is called.
        setCornerCloseButton(button.get());
    }
    // The pointer in the 640x480 window, and the buttons held.
    void mouse(int x, int y, bool down) {
        position_mouse(x, y);
        // Bit 1 of mouse_b is the left button, so any press here is a left-button press.
        mouse_b = down ? 1 : 0;
    }
    Shown shown() {
        Bitmap* frame = cornerCloseButton()->currentFrame();
        if (!frame)
            return Shown::none;
        const int pixel = getpixel(frame->allegroBitmap(), 0, 0);
        // Only one channel is lit in each frame: red means inactive, green means hover, and
        // anything else means active.
        return getr(pixel) ? Shown::inactive : getg(pixel) ? Shown::hover : Shown::active;
    }

    std::unique_ptr<CornerCloseButton> button;
};

// overX is 621 and overY is 15. The edges case shows that x 620 and y 16 lie outside the hit area.
constexpr int overX = 640 - buttonW + 1;
constexpr int overY = buttonH - 1;

TEST_F(CornerCloseButtonTest, AClickCountsOnceWhenPressAndReleaseEndOverTheButton) {
    start(true);
    ASSERT_NE(cornerCloseButton(), nullptr);
    // Each poll: pointer, button held, whether that poll is a click.
    struct Poll {
        int x, y;
        bool down;
        bool click;
    };
    const struct {
        const char* name;
        std::vector<Poll> polls;
    } cases[] = {
        {"press and release over it",
         {{overX, overY, false, false},
          {overX, overY, true, false},
          {overX, overY, true, false},
          {overX, overY, false, true},
          {overX, overY, false, false}}},
        {"press over it, move away, release",
         {{639, 0, true, false}, {300, 300, true, false}, {300, 300, false, false}}},
        {"press elsewhere, move onto it held, release",
         {{300, 300, true, false}, {overX, overY, true, false}, {overX, overY, false, true}}},
        {"the edges: x at 640 - w and y at h are outside",
         {{640 - buttonW, 5, true, false},
          {640 - buttonW, 5, false, false},
          {630, buttonH, true, false},
          {630, buttonH, false, false}}},
    };
    for (const auto& c : cases) {
        // Each case starts with the pointer away and the button released, so a press from an
        // earlier case does not carry over.
        mouse(300, 300, false);
        EXPECT_FALSE(Conf::quitRequested()) << c.name;
        int step = 0;
        for (const Poll& poll : c.polls) {
            mouse(poll.x, poll.y, poll.down);
            // A poll counts as a click only when the release comes over the button after a press.
            // The press itself may start elsewhere, but a release away from the button cancels it.
            EXPECT_EQ(Conf::quitRequested(), poll.click) << c.name << ", poll " << step++;
        }
    }
}

TEST_F(CornerCloseButtonTest, ShowsActiveWhilePressedHoverOverItInactiveOtherwise) {
    start(true);
    CornerCloseButton& shownButton = *cornerCloseButton();
    mouse(300, 300, false);
    EXPECT_EQ(shown(), Shown::inactive);
    mouse(overX, overY, false);
    EXPECT_EQ(shown(), Shown::hover);
    mouse(overX, overY, true);
    // The press is polled through clicked() before the frame is read. Hover, by contrast, showed
    // without any poll.
    shownButton.clicked();
    EXPECT_EQ(shown(), Shown::active);
    // Still pressed away from it, until the release elsewhere.
    mouse(300, 300, true);
    shownButton.clicked();
    EXPECT_EQ(shown(), Shown::active);
    mouse(300, 300, false);
    // A release away from the button is not a click, and the frame goes back to inactive.
    EXPECT_FALSE(shownButton.clicked());
    EXPECT_EQ(shown(), Shown::inactive);
}

TEST_F(CornerCloseButtonTest, IsDrawnInTheTopRightCorner) {
    start(true);
    mouse(300, 300, false);
    conf->beginFrame();
    conf->clearFrame();
    cornerCloseButton()->draw(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // left is 619. The red frame covers x 619 to 638 and y 1 to 16, leaving a black pixel on each
    // side around it.
    const int left = 639 - buttonW;
    EXPECT_TRUE(near(screenPixel(left, 1), {255, 0, 0}));
    EXPECT_TRUE(near(screenPixel(638, buttonH), {255, 0, 0}));
    EXPECT_TRUE(near(screenPixel(left - 1, 1), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(left, 0), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(639, 1), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(left, buttonH + 1), {0, 0, 0}));
    conf->present();
}

TEST_F(CornerCloseButtonTest, WithoutPicturesItDrawsNothingAndIsNeverClicked) {
    start(false);
    ASSERT_NE(cornerCloseButton(), nullptr);
    EXPECT_EQ(cornerCloseButton()->currentFrame(), nullptr);
    // Without frames, no sequence of presses and releases in the corner leads to a quit request.
    for (bool down : {true, false, true, false}) {
        mouse(639, 0, down);
        EXPECT_FALSE(Conf::quitRequested());
    }
}

// The button goes with the screen in use, not the one asked for: a full screen the machine
// refused runs in a window, without it.
TEST_F(CornerCloseButtonTest, OnlyAFullScreenHasTheButton) {
    const struct {
        const char* name;
        int windowFlags;
        // Flags of 1 ask for a window, and flags of 2 together with the setting ask for a full
        // screen.
        bool fullScreenSetting;
    } cases[] = {
        {"a window", 1, false},
        {"a full screen asked for", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.fullscreen = c.fullScreenSetting;
        startConf(true, c.windowFlags);
        // The result is judged by the mode actually in use, since the display may refuse the full
        // screen.
        const bool full = !is_windowed_mode();
        EXPECT_EQ(conf->cornerCloseButton() != nullptr, full);
        EXPECT_EQ(cornerCloseButton(), conf->cornerCloseButton());
        if (!full) {
            // With no button in a window, pressing and releasing at the corner never asks to quit.
            mouse(overX, overY, true);
            EXPECT_FALSE(Conf::quitRequested());
            mouse(overX, overY, false);
            EXPECT_FALSE(Conf::quitRequested());
        }
        // Releasing the platform object ends Allegro; the next case starts it again.
        conf.reset();
        ASSERT_EQ(allegro_init(), 0) << allegro_error;
    }
}

} // namespace
