#include "core/input.hpp"

#include "support/fake_screen.hpp"
#include "support/input_landing.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

class ReleaseLatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        mouse_b = 0;
    }
    void TearDown() override {
        mouse_b = 0;
        allegro_exit();
    }
};

TEST_F(ReleaseLatchTest, AButtonHeldAtTheClearFiresOnceWhenReleased) {
    mouse_b = 1;
    clearReleaseFlag();
    EXPECT_FALSE(checkReleaseFlag()); // still held; the check re-arms with it held
    mouse_b = 0;
    EXPECT_TRUE(checkReleaseFlag());
    EXPECT_FALSE(checkReleaseFlag()); // re-armed with nothing down
    mouse_b = 2;
    EXPECT_FALSE(checkReleaseFlag()); // pressed after the clear: not a release
    mouse_b = 0;
    EXPECT_TRUE(checkReleaseFlag());
}

TEST_F(ReleaseLatchTest, APressWithoutReleaseIsNoRelease) {
    clearReleaseFlag();
    mouse_b = 1;
    EXPECT_FALSE(checkReleaseFlag());
}

TEST_F(ReleaseLatchTest, TheWheelCountsOnceACheckInstalledTheCallback) {
    clearReleaseFlag();
    EXPECT_FALSE(checkReleaseFlag());
    ASSERT_EQ(mouse_callback, &mouseWheelCallback);

    // Allegro calls it with the flags of each mouse event; only the wheel's bit latches.
    mouse_callback(MOUSE_FLAG_MOVE | MOUSE_FLAG_LEFT_DOWN);
    EXPECT_FALSE(checkReleaseFlag());
    mouse_b = 1;
    mouse_callback(MOUSE_FLAG_MOVE_Z);
    EXPECT_TRUE(checkReleaseFlag());
    EXPECT_FALSE(checkReleaseFlag());
    mouse_callback(MOUSE_FLAG_MOVE_Z);
    clearReleaseFlag(); // a clear forgets the wheel
    EXPECT_FALSE(checkReleaseFlag());
}

// Allegro's thread may let go of the button or turn the wheel between any two of a check's
// looks: that check or the next one tells of it, and only one of them.
TEST_F(ReleaseLatchTest, AReleaseOrATurnLandingDuringACheckIsSeenOnce) {
    FakeScreen seam;
    seam.install();
    (void)checkReleaseFlag(); // installs the wheel's callback
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {{"release", [] { mouse_b = 0; }},
                 {"turn", [] { mouse_callback(MOUSE_FLAG_MOVE_Z); }}};
    for (const auto& c : cases) {
        bool inside = true;
        for (int n = 1; inside; ++n) {
            SCOPED_TRACE(testing::Message() << c.what << " after look " << n);
            mouse_b = 1;
            clearReleaseFlag();
            bool first = false;
            inside = landAfterLook(seam, n, c.change, [&] { first = checkReleaseFlag(); });
            const bool second = checkReleaseFlag();
            EXPECT_NE(first, second);
        }
    }
    setScreenSeam(nullptr);
}

// The pointer moved to a point of the design screen is read back as that point, at each mode
// the game offers, and the middle goes to the mode's middle.
TEST(InputHelpersTest, APointerMovedToADesignPointReadsBackAsThatPoint) {
    struct Mode {
        int width, height;
    };
    for (const Mode mode : {Mode{640, 480}, Mode{800, 600}, Mode{1024, 768}, Mode{1280, 960}}) {
        FakeScreen seam(mode.width, mode.height);
        for (int d = 0; d < 640; ++d) {
            seam.setDesignMousePosition(d, d * 3 / 4);
            ASSERT_EQ(seam.designMouseX(), d) << mode.width << "x" << mode.height;
            ASSERT_EQ(seam.designMouseY(), d * 3 / 4) << mode.width << "x" << mode.height;
        }
        seam.setDesignMousePosition(320, 240);
        EXPECT_EQ(seam.moves.back(), std::make_pair(mode.width / 2, mode.height / 2));
    }
}

TEST(InputHelpersTest, BytesSwapEndToEnd) {
    EXPECT_EQ(swapBytes32(0x01020304u), 0x04030201u);
    EXPECT_EQ(swapBytes32(0xff000080u), 0x800000ffu);
    EXPECT_TRUE(isLittleEndian()); // every machine the game is built for
}

} // namespace
