// The transitions as drawn: waving letters and a fading picture, on a fake clock.
#include "media/transition.hpp"

#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/data_file.hpp"
#include "media/font.hpp"
#include "support/manual_clock.hpp"
#include "support/screen_pixels.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Used as the draw tint, so the white pictures keep their full colour and alpha.
const Color white(1.0f, 1.0f, 1.0f, 1.0f);

class TransitionDrawTest : public WindowFixture<> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Glyph x is 8 by 4; the picture 4 by 4, both white.
        useAsGameData(
            folder / "data.dat",
            {fontFolder({pictureObject("120", 8, 4, 255, 255, 255)}),
             datafileFolder("pics",
                            {datafileFolder("w", {pictureObject("0", 4, 4, 255, 255, 255)})})});
        // With the software driver, frames are drawn where `screenPixel` can read them back.
        conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
    }
    // Each letter's offset from the line: the first lit row of its column, less the line.
    std::vector<int> offsets(transition::WaveyLetters& letters) {
        // Each call draws a whole frame and presents it, so it also advances the screen between
        // samples.
        conf->beginFrame();
        conf->clearFrame();
        letters.draw(white);
        std::vector<int> found;
        for (std::size_t i = 0; i < letters.text.size(); ++i) {
            // A value of 99 is left when no lit pixel is found in the letter's column.
            int offset = 99;
            // The search covers 10 rows above and below the line at y = 100, in column 3 of each
            // 8-pixel-wide glyph.
            for (int y = 90; y <= 110 && offset == 99; ++y)
                if (near(screenPixel(100 + 8 * int(i) + 3, y), {255, 255, 255}))
                    offset = y - 100;
            found.push_back(offset);
        }
        conf->present();
        return found;
    }
};

TEST_F(TransitionDrawTest, TheWaveReachesTheLettersFromTheLastOne) {
    ManualClock clock;
    transition::WaveyLetters letters("xxxxx", 100, 100, defaultFont());
    letters.start();
    EXPECT_EQ(offsets(letters), (std::vector<int>{0, 0, 0, 0, 0}));
    clock.advance(100);
    const auto moved = offsets(letters);
    // After 100 ms only the last letter has moved, so the wave starts from the end.
    EXPECT_EQ(std::vector<int>(moved.begin(), moved.end() - 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_NE(moved.back(), 0);
    clock.advance(764);
    // Four letters at 216 ms each make 864 ms, so the first letter starts moving only after that.
    EXPECT_EQ(offsets(letters).front(), 0) << "864 ms: the first letter has not started";
    clock.advance(1);
    EXPECT_EQ(offsets(letters).front(), 4) << "865 ms: sin(1081 ms of a 1300 ms wave)";

    // From then on each letter runs 216 ms behind the next one, within 5 pixels of the line.
    for (int step = 0; step < 40; ++step) {
        const auto before = offsets(letters);
        clock.advance(216);
        const auto after = offsets(letters);
        for (std::size_t i = 0; i + 1 < after.size(); ++i) {
            // After 216 ms, letter i sits where letter i+1 was before.
            EXPECT_EQ(after[i], before[i + 1]) << "step " << step << ", letter " << i;
            EXPECT_LE(std::abs(after[i]), 5);
        }
        clock.advance(37);
    }
}

TEST_F(TransitionDrawTest, ADisappearingPictureFadesAtItsPlace) {
    ManualClock clock;
    transition::Disappear smiley(200, 150, "pics/w/", 20000, 500, 2500, gameData);
    // This must be set before `start`.
    smiley.fadeInLength = 250;
    smiley.start();
    const struct {
        std::uint32_t step;
        int level;
    } samples[] = {{125, 128}, {875, 255}, {1750, 128}, {250, 0}};
    for (const auto& s : samples) {
        clock.advance(s.step);
        conf->beginFrame();
        conf->clearFrame();
        smiley.draw(white);
        // The 4x4 picture covers (200..203, 150..153), so both corners tested take the level,
        // while x = 204 lies outside and stays black.
        EXPECT_TRUE(near(screenPixel(200, 150), {s.level, s.level, s.level}, 4))
            << screenPixel(200, 150) << " after " << s.step;
        EXPECT_TRUE(near(screenPixel(203, 153), {s.level, s.level, s.level}, 4));
        EXPECT_TRUE(near(screenPixel(204, 150), {0, 0, 0}));
        conf->present();
    }
}

} // namespace
