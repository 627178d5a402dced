/*
 * Drives the drawing functions against a RecordingRenderer and compares the calls it describes.
 * The fixture makes the recorder current before each test. Afterwards it resets the draw offset,
 * releases texture caches, unsets the renderer and destroys every bitmap that picture() created.
 */
#include "media/bitmap.hpp"
#include "media/draw.hpp"
#include "media/render/recording/recording_renderer.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

class RecordingRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, atexit); }
    void SetUp() override { setCurrentRenderer(&recorder); }
    void TearDown() override {
        setDrawOffset(0, 0);
        releaseTextureCaches();
        setCurrentRenderer(nullptr);
        for (BITMAP* picture : pictures)
            destroy_bitmap(picture);
    }
    // Each bitmap has 32-bit colour, is kept in the fixture's list and is freed only in TearDown.
    BITMAP* picture(int w, int h) {
        pictures.push_back(create_bitmap_ex(32, w, h));
        return pictures.back();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (const RecordedCall& call : recorder.calls)
            all.push_back(call.describe());
        return all;
    }

    RecordingRenderer recorder;
    std::vector<BITMAP*> pictures;
};

// The offset (100, 50) is added once to every drawing position: sprite (1, 2) is recorded at (101,
// 52) and fillRect at (100, 50), while setClipRect keeps (10, 20). drawPivoted is recorded as
// drawPivotedScaled with scale 1, 1, and fillRect as a gradient whose four corners share one
// colour.
TEST_F(RecordingRendererTest, RecordsEachCallWithTheOffsetAddedOnceAndTheClipWithout) {
    Bitmap ball(picture(8, 4), "");
    const Bitmap named(picture(2, 2), "GUI/Dot/0");
    // A name given to the recorder labels this bitmap; the other one is recorded by its own path.
    recorder.name(ball, "ball");
    const Color half(1, 1, 1, 0.5f);
    const Color red(1, 0, 0, 1, true);

    beginFrame();
    clearFrame();
    setDrawOffset(100, 50);
    drawSprite(&ball, 1, 2, half);
    drawSprite(&named, 1.5, 2.5, half, true);
    drawRotated(&ball, 3, 4, 2.0f, 0.5f, 0.25f, half);
    drawPivoted(&ball, 5, 6, 1, 2, 0.5f, half);
    drawTiled(&ball, 7, 8, 30, 20, 0.5f, 0.25f, half);
    drawPie(&ball, 9, 10, 11, 0.0f, 1.5f, half);
    fillRect(0, 0, 10, 5, red);
    drawLine(1, 2, 3, 4, 2, half, red);
    setClipRect(10, 20, 30, 40);
    clearClipRect();
    saveScreenshot("shot.bmp");
    presentFrame();

    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "beginFrame()",
                  "clearFrame()",
                  "drawSprite(ball, 101, 52, [1 1 1 0.5])",
                  "drawSprite(GUI/Dot/0, 101.5, 52.5, [1 1 1 0.5], opaque)",
                  "drawRotated(ball, 103, 54, 2, 0.5, 0.25, [1 1 1 0.5])",
                  "drawPivotedScaled(ball, 105, 56, 1, 2, 1, 1, 0.5, [1 1 1 0.5])",
                  "drawTiled(ball, 107, 58, 30, 20, 0.5, 0.25, [1 1 1 0.5])",
                  "drawPie(ball, 109, 60, 11, 0, 1.5, [1 1 1 0.5])",
                  "drawGradientRect(100, 50, 10, 5, [1 0 0 1 additive], [1 0 0 1 additive], "
                  "[1 0 0 1 additive], [1 0 0 1 additive])",
                  "drawLine(101, 52, 103, 54, 2, [1 1 1 0.5], [1 0 0 1 additive])",
                  "setClipRect(10, 20, 30, 40)",
                  "clearClipRect()",
                  "saveScreenshot(shot.bmp)",
                  "present()",
              }));
    // Copies share the texture and so the name; a Bitmap of another picture has its own.
    recorder.clear();
    const Bitmap copy(ball);
    Bitmap other(picture(8, 4), "");
    drawSprite(&copy, 0, 0, half);
    drawSprite(&other, 0, 0, half);
    ASSERT_EQ(recorder.callsTo("drawSprite").size(), 2u);
    EXPECT_EQ(recorder.callsTo("drawSprite")[0].picture, "ball");
    // An unnamed bitmap with an empty path is recorded as "picture".
    EXPECT_EQ(recorder.callsTo("drawSprite")[1].picture, "picture");
    EXPECT_EQ(copy.w, 8);
    EXPECT_EQ(copy.h, 4);
}

// With no renderer, draw and frame calls do nothing and the driver kind is 0. Installing the
// recorder afterwards shows that no call was kept, and the kind becomes DRIVER_SOFTWARE.
TEST_F(RecordingRendererTest, NothingIsDrawnOrRecordedWithoutARenderer) {
    Bitmap ball(picture(8, 4), "");
    setCurrentRenderer(nullptr);
    drawSprite(&ball, 1, 2, Color());
    fillRect(0, 0, 1, 1, Color());
    beginFrame();
    presentFrame();
    EXPECT_EQ(currentDriverKind(), 0);
    setCurrentRenderer(&recorder);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(currentDriverKind(), DRIVER_SOFTWARE);
}

} // namespace
