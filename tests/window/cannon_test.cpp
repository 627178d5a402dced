// The cannon's pointer, drawn by the software renderer: it turns about its foot with the aim.
#include "game/cannon.hpp"

#include "app/conf.hpp"
#include "support/screen_pixels.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class CannonTest : public WindowFixture<> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Only the pointer: a white bar whose pivot is the middle of its foot. The missing rotor
        // and base are left out of the drawing.
        useAsGameData(
            folder / "data.dat",
            {datafileFolder("CANNON", {datafileFolder("TARGET", {pictureObject("0", 28, 124, 255,
                                                                               255, 255)})})});
        conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
        conf->beginFrame();
    }
};

TEST_F(CannonTest, ThePointerLeansFortyFiveDegreesEachWayFromItsFoot) {
    const Rgb white{255, 255, 255};
    const Rgb black{0, 0, 0};
    // 85 pixels up the bar: straight up, or 60 px across and 60 px up for 45 degrees.
    const struct {
        float aim;
        Rgb left, up, right;
    } cases[] = {
        {0.0f, white, black, black}, {0.5f, black, white, black}, {1.0f, black, black, white}};
    for (const auto& c : cases) {
        conf->clearFrame();
        Cannon cannon;
        cannon.setAim(c.aim);
        cannon.draw(Color(1, 1, 1, 1));
        EXPECT_TRUE(near(screenPixel(260, 355), c.left)) << c.aim << " " << screenPixel(260, 355);
        EXPECT_TRUE(near(screenPixel(320, 330), c.up)) << c.aim << " " << screenPixel(320, 330);
        EXPECT_TRUE(near(screenPixel(380, 355), c.right)) << c.aim << " " << screenPixel(380, 355);
        EXPECT_TRUE(near(screenPixel(320, 414), white)) << "the foot stays put";
    }
}

} // namespace
