// The recording renderer in front of the software renderer: what it writes down is where the
// software renderer draws.
#include "app/conf.hpp"
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/screen_pixels.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class RecordingRendererWindowTest : public WindowFixture<> {
protected:
    // The Bitmap wrappers are cleared before the Allegro bitmaps they were built on are destroyed.
    // The renderer is put back only when a test made a Conf.
    void TearDown() override {
        setDrawOffset(0, 0);
        if (conf)
            setCurrentRenderer(&conf->renderer());
        bitmaps.clear();
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
        WindowFixture::TearDown();
    }
    // Makes an opaque 32-bit bitmap of one colour. The fixture keeps both the Allegro bitmap and
    // its wrapper until TearDown, so the returned pointer stays valid for the whole test.
    Bitmap* solid(int w, int h, int r, int g, int b) {
        pictures.push_back(create_bitmap_ex(32, w, h));
        clear_to_color(pictures.back(), makeacol32(r, g, b, 255));
        bitmaps.push_back(std::make_unique<Bitmap>(pictures.back(), ""));
        return bitmaps.back().get();
    }
    // A small scene: a frame, two sprites under an offset, a filled box.
    void drawScene(RecordingRenderer& recorder, Bitmap* red, Bitmap* green) {
        setCurrentRenderer(&recorder);
        beginFrame();
        clearFrame();
        setDrawOffset(40, 30);
        drawSprite(red, 10, 10, Color(1, 1, 1, 1), true);
        // The second sprite takes double coordinates and the first takes ints, yet the test
        // expects both to be recorded under "drawSprite".
        drawSprite(green, 60.0, 10.0, Color(1, 1, 1, 1), true);
        setDrawOffset(0, 0);
        fillRect(200, 100, 20, 10, Color(0, 0, 1, 1));
        // A line is written down like every other call.
        drawLine(0, 0, 5, 5, 1, Color(), Color());
        setCurrentRenderer(&conf->renderer());
    }

    std::vector<BITMAP*> pictures;
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
};

TEST_F(RecordingRendererWindowTest, TheRecordedCallsAreWhereTheSoftwareRendererDraws) {
    conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
    Bitmap* red = solid(8, 8, 255, 0, 0);
    Bitmap* green = solid(4, 6, 0, 255, 0);

    RecordingRenderer alone(DRIVER_SOFTWARE);
    alone.name(*red, "red");
    alone.name(*green, "green");
    drawScene(alone, red, green);
    RecordingRenderer inFront(DRIVER_SOFTWARE, &conf->renderer());
    inFront.name(*red, "red");
    inFront.name(*green, "green");
    drawScene(inFront, red, green);

    std::vector<std::string> aloneLines;
    std::vector<std::string> inFrontLines;
    for (const RecordedCall& call : alone.calls)
        aloneLines.push_back(call.describe());
    for (const RecordedCall& call : inFront.calls)
        inFrontLines.push_back(call.describe());
    EXPECT_EQ(aloneLines, inFrontLines);

    // Listed in drawing order, so entry i pairs with the i-th recorded drawSprite.
    const struct {
        const Bitmap* bmp;
        Rgb colour;
    } sprites[] = {{red, {255, 0, 0}}, {green, {0, 255, 0}}};
    const auto drawn = inFront.callsTo("drawSprite");
    ASSERT_EQ(drawn.size(), 2u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const int x = int(drawn[i].numbers[0]);
        const int y = int(drawn[i].numbers[1]);
        const int w = sprites[i].bmp->w;
        const int h = sprites[i].bmp->h;
        // Both inside corners carry the sprite's colour, and the pixels just outside stay black.
        // For the 8x8 red sprite recorded at x, that means columns x..x+7 are red, and x-1 and x+8
        // are not.
        EXPECT_TRUE(near(screenPixel(x, y), sprites[i].colour)) << drawn[i].describe();
        EXPECT_TRUE(near(screenPixel(x + w - 1, y + h - 1), sprites[i].colour))
            << drawn[i].describe();
        EXPECT_TRUE(near(screenPixel(x - 1, y), {0, 0, 0})) << drawn[i].describe();
        EXPECT_TRUE(near(screenPixel(x + w, y + h), {0, 0, 0})) << drawn[i].describe();
    }
    const auto boxes = inFront.callsTo("drawGradientRect");
    ASSERT_EQ(boxes.size(), 1u);
    const int bx = int(boxes[0].numbers[0]);
    const int by = int(boxes[0].numbers[1]);
    EXPECT_TRUE(near(screenPixel(bx, by), {0, 0, 255}));
    // The recorded width and height make right and bottom exclusive. For the 20 by 10 box, the
    // last blue column is bx+19 and bx+20 is black.
    const int right = bx + int(boxes[0].numbers[2]);
    const int bottom = by + int(boxes[0].numbers[3]);
    EXPECT_TRUE(near(screenPixel(right - 1, bottom - 1), {0, 0, 255}));
    EXPECT_TRUE(near(screenPixel(right, bottom - 1), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(right - 1, bottom), {0, 0, 0}));
    EXPECT_TRUE(near(screenPixel(bx - 1, by), {0, 0, 0}));
    conf->present();
}

} // namespace
