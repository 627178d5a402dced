// What the menus draw: the window frame and its title bar, the background, which page each
// frame shows, fills, boxes, the overlay, the counter, widget tints and cursors.
#include "core/settings.hpp"
#include "support/menu_fixture.hpp"

#include <cmath>

namespace {

using MenuDrawingTest = MenuTest;

// Checks what the menus draw by replaying drawing code into a recording renderer and inspecting
// the recorded calls by primitive, picture name and leading numbers. WindowFrameDrawingTest names
// each frame piece's first bitmap in the recorder, so that its calls can be picked out with of(),
// and at() cuts a call down to the numbers a check compares. Tests that swap in another renderer
// set the fixture's recorder back before leaving. Global settings changed by a test are restored
// at its end, because later tests share them.
const Color white(1.0f, 1.0f, 1.0f, 1.0f);

// Copies the first count numbers of a call in order; count must be at most call.numbers.size().
std::vector<double> at(const RecordedCall& call, std::size_t count) {
    return std::vector<double>(call.numbers.begin(), call.numbers.begin() + count);
}

class WindowFrameDrawingTest : public MenuTest {
protected:
    // The frame's pieces named in the recording; glyphs show as "glyph".
    void nameParts(WindowFrame& frame, RecordingRenderer& into) {
        // Only bitmap 0 of each animation is named, so a check can only pick out calls that draw
        // that bitmap.
        const std::pair<Animation*, const char*> parts[] = {
            {&frame.background, "background"}, {&frame.hwall, "hwall"},
            {&frame.vwall, "vwall"},           {&frame.corner, "corner"},
            {&frame.titleLeft, "left"},        {&frame.titleCenter, "centre"},
            {&frame.titleRight, "right"}};
        for (const auto& [animation, name] : parts)
            into.name(*animation->get_bmp(0), name);
    }
    // Keeps recording order, so index 0 is the first call made with that picture.
    std::vector<RecordedCall> of(const RecordingRenderer& from, const std::string& picture) {
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : from.calls)
            if (call.picture == picture)
                found.push_back(call);
        return found;
    }
};

TEST_F(WindowFrameDrawingTest, TheTitleBarSpansTheTitleAndMovesAPixelLeftUnderDirect3D) {
    // Each driver kind gets its own recorder, which is destroyed at the end of the pass. Under
    // Direct3D the title centre, the right piece and the glyphs start one pixel further left,
    // while the left piece stays at 238.
    for (const DriverKind kind : {DRIVER_OPENGL, DRIVER_DIRECT3D}) {
        SCOPED_TRACE(kind);
        RecordingRenderer kindRecorder(kind);
        setCurrentRenderer(&kindRecorder);
        WindowFrame frame(100.7f, 100.2f, 440, 280);
        nameParts(frame, kindRecorder);
        frame.draw("AAAAAAAAAA", true, white);
        const int shift = kind == DRIVER_DIRECT3D ? 1 : 0;
        ASSERT_EQ(of(kindRecorder, "left").size(), 1u);
        EXPECT_EQ(at(of(kindRecorder, "left")[0], 2), (std::vector<double>{238, 64}));
        ASSERT_EQ(of(kindRecorder, "centre").size(), 1u);
        // The centre piece is drawn at 270 with a horizontal scale of 3.125 and ends where the
        // right piece starts, at 370 with no shift.
        EXPECT_EQ(at(of(kindRecorder, "centre")[0], 5),
                  (std::vector<double>{270.0 - shift, 63, 3.125, 1, 1}));
        EXPECT_EQ(at(of(kindRecorder, "right")[0], 2), (std::vector<double>{370.0 - shift, 64}));
        std::vector<RecordedCall> glyphs;
        for (const RecordedCall& call : kindRecorder.callsTo("drawSprite"))
            if (call.picture != "left" && call.picture != "right")
                glyphs.push_back(call);
        // Every drawSprite call except the two end pieces is a glyph, so the ten-letter title
        // gives exactly ten.
        ASSERT_EQ(glyphs.size(), 10u);
        EXPECT_EQ(at(glyphs[0], 2), (std::vector<double>{270.0 - shift, 82}));

        const auto corners = of(kindRecorder, "corner");
        ASSERT_EQ(corners.size(), 4u);
        // The corners are drawn clockwise from the top left, and the fifth number turns by a
        // quarter for each one: 0, 0.25, 0.5 and 0.75.
        EXPECT_EQ(at(corners[0], 5), (std::vector<double>{56, 56, 1, 1, 0}));
        EXPECT_EQ(at(corners[1], 5), (std::vector<double>{520, 56, 1, 1, 0.25}));
        EXPECT_EQ(at(corners[2], 5), (std::vector<double>{520, 360, 1, 1, 0.5}));
        EXPECT_EQ(at(corners[3], 5), (std::vector<double>{56, 360, 1, 1, 0.75}));
        EXPECT_EQ(of(kindRecorder, "hwall").size(), 2u);
        // The second vertical wall runs down the right side, over the frame's full 280-pixel
        // height from y 100.
        EXPECT_EQ(at(of(kindRecorder, "vwall")[1], 4), (std::vector<double>{524, 100, 16, 280}));
        // Sets the fixture's recorder back inside the loop, before kindRecorder goes out of scope,
        // so that later drawing never reaches a destroyed renderer.
        setCurrentRenderer(&recorder);
    }
}

TEST_F(WindowFrameDrawingTest, FillOnlyWhenAskedAndNoTitleBarWithoutATitle) {
    WindowFrame frame(100, 100, 440, 280);
    nameParts(frame, recorder);
    // A tint alpha of 0.75 gives the fill an alpha of 0.25 in all four corners, and the corners
    // carry different greys.
    frame.draw("", true, Color(1, 1, 1, 0.75f));
    const auto fills = recorder.callsTo("drawGradientRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].numbers, (std::vector<double>{100, 100, 440, 280}));
    const float greys[] = {33, 115, 190, 115};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(fills[0].colours[i].r, greys[i] / 255.0f, 1e-6);
        EXPECT_NEAR(fills[0].colours[i].a, 0.25f, 1e-6);
    }
    EXPECT_TRUE(of(recorder, "left").empty());
    EXPECT_TRUE(recorder.callsTo("drawSprite").empty());
    recorder.clear();
    // With fill switched off and a one-letter title, no gradient is drawn, yet all four corners
    // still are.
    frame.draw("A", false, white);
    EXPECT_TRUE(recorder.callsTo("drawGradientRect").empty());
    EXPECT_EQ(of(recorder, "corner").size(), 4u);
}

TEST_F(WindowFrameDrawingTest, TheBackgroundScrollsWithThePhaseOverTheWholeScreen) {
    WindowFrame frame(100, 820, 440, 280);
    // The sixth number is the phase over 500 in each case: 250 gives 0.5, -30 gives -0.3 and 0
    // gives 0. The frame's y of 820 has no effect on the full-screen tile.
    for (const auto& [phase, v] : {std::pair{250, 0.5}, std::pair{-30, -0.3}, std::pair{0, 0.0}}) {
        recorder.clear();
        frame.drawBackground(phase, white);
        const auto tiles = recorder.callsTo("drawTiled");
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(at(tiles[0], 5), (std::vector<double>{0, 0, 640, 480, 0}));
        EXPECT_NEAR(tiles[0].numbers[5], v, 1e-6);
        EXPECT_TRUE(tiles[0].opaque);
    }
}

// Where each page's probe was drawn from, by the page origin's y; -1 when not drawn.
int drawnAt(Gui& page) {
    // The page's first widget must be a ProbeWidget, because a failed reference dynamic_cast
    // throws std::bad_cast. Clearing the record means the next call sees only later draws.
    auto& probe = dynamic_cast<ProbeWidget&>(*page.widgets.front());
    const int y = probe.drawn.empty() ? -1 : probe.drawn.back().originY;
    probe.drawn.clear();
    return y;
}

TEST_F(MenuDrawingTest, EachFrameShowsThePageTheTableSays) {
    GuiManager& m = start();
    m.pages.push_back(page("gui/second"));
    Gui& entry = *m.pages.front();
    Gui& second = *m.pages.back();
    struct Case {
        int direction;
        bool slidingOut;
        bool mainShowsTop;
    } cases[] = {{0, false, true},  {0, true, false},  {-1, false, true},
                 {-1, true, false}, {1, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.slidingOut);
        m.slideDirection = c.direction;
        m.slidingOut = c.slidingOut;
        m.mainFrame.y = 100;
        m.incomingFrame.x = 100;
        m.incomingFrame.y = 300;
        m.draw();
        EXPECT_EQ(drawnAt(second), c.mainShowsTop ? 100 : 300);
        EXPECT_EQ(drawnAt(entry), c.mainShowsTop ? 300 : 100);
    }
}

TEST_F(MenuDrawingTest, FramesFitTheirPageAndFillOnlyInABrightTint) {
    GuiManager& m = start();
    m.pages.push_back(page("gui/small"));
    // At 0.66 the fitted frame is filled at 220,190 with size 200x100, and at 0.65 it is not, so
    // only a red strictly above 0.65 counts as bright.
    for (const float r : {0.65f, 0.66f}) {
        recorder.clear();
        m.mainTint = Color(r, r, r, 1.0f);
        m.draw();
        int fills = 0;
        for (const RecordedCall& call : recorder.callsTo("drawGradientRect"))
            fills += call.numbers == std::vector<double>{220, 190, 200, 100};
        EXPECT_EQ(fills, r > 0.65f ? 1 : 0);
    }
    EXPECT_EQ(m.mainFrame.w, 440); // the fitting lasts one frame
}

TEST_F(MenuDrawingTest, APageWithoutABoxHasNoFrameButItsWidgets) {
    GuiManager& m = start();
    m.pages.push_back(page("gui/bare"));
    // A page without a box draws no fill and no rotated frame pieces, yet its probe is still drawn
    // from y 100.
    m.incomingFrame = *GuiManager::frameAbove;
    recorder.clear();
    m.draw();
    EXPECT_TRUE(recorder.callsTo("drawGradientRect").empty());
    EXPECT_TRUE(recorder.callsTo("drawRotated").empty());
    EXPECT_EQ(drawnAt(*m.pages.back()), 100);
}

TEST_F(MenuDrawingTest, AnOverlayIsCentredOverItsColourAndTheRestingCursorComesLast) {
    GuiManager& m = start();
    m.showForward(page("gui/overlay"));
    input.width = 800;
    input.height = 600;
    // The pointer at 400,300 on an 800x600 screen lands at 320,240 on the 640x480 design screen,
    // so pointer positions are scaled by 0.8.
    input.x = 400;
    input.y = 300;
    recorder.clear();
    m.draw();
    bool veiled = false;
    for (const RecordedCall& call : recorder.callsTo("drawGradientRect"))
        veiled |= call.numbers == std::vector<double>{0, 0, 640, 480} &&
                  call.colours[0].a == 0.5f && call.colours[0].r == 0.0f;
    EXPECT_TRUE(veiled);
    EXPECT_EQ(drawnAt(*m.instantScreen), 100);
    // The entry page's cursor follows the pointer on the design screen, over everything.
    const auto sprites = recorder.callsTo("drawSprite");
    ASSERT_FALSE(sprites.empty());
    EXPECT_EQ(at(sprites.back(), 2), (std::vector<double>{320, 240}));
}

TEST_F(MenuDrawingTest, TheCounterShowsOnlyWithFpsDisplayAndTheVeilWhileItLasts) {
    GuiManager& m = start();
    m.setFps(42);
    for (const bool on : {false, true}) {
        settings.fpsDisplay = on;
        // A gameFade of 0.5 shows as a white, half-transparent fill that is the last gradient
        // drawn. In both passes, present is the last call made.
        m.gameFade = on ? 0.5f : 0.0f;
        recorder.clear();
        m.draw();
        bool counter = false;
        for (const RecordedCall& call : recorder.callsTo("drawSprite"))
            counter |= at(call, 2) == std::vector<double>{10, 10};
        EXPECT_EQ(counter, on);
        const auto fills = recorder.callsTo("drawGradientRect");
        const bool veil = !fills.empty() && fills.back().colours[0].a == 0.5f &&
                          fills.back().colours[0].r == 1.0f;
        EXPECT_EQ(veil, on);
        EXPECT_EQ(recorder.calls.back().primitive, "present");
    }
    // Sets the shared setting back so that later tests do not draw the counter.
    settings.fpsDisplay = false;
}

TEST_F(MenuDrawingTest, WidgetsDrawInTheirOwnTintTimesThePagesFirstLineOnTop) {
    auto p = build("Probe name=a a=0.5 r=x 0 0 1 1\nProbe name=b r=0 g=0.5 0 0 1 1");
    // Each widget's colour is its own tint times the page tint. For example, b's green is 0.5 × 1
    // = 0.5 and its red is 0 × 0.5 = 0, and a keeps its own alpha of 0.5.
    p->draw(Color(0.5f, 1.0f, 1.0f, 1.0f), false);
    const auto& a = probe(*p, 0).drawn;
    const auto& b = probe(*p, 1).drawn;
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].colour.r, 0.5f);
    EXPECT_EQ(a[0].colour.a, 0.5f);
    EXPECT_EQ(b[0].colour.r, 0.0f);
    EXPECT_EQ(b[0].colour.g, 0.5f);
    EXPECT_EQ(a[0].originX, 100);
    EXPECT_EQ(events(), (std::vector<std::string>{})); // drawing is no event
}

TEST_F(MenuDrawingTest, EachCursorNameLoadsOnceAndOnlyAPageAskedToDrawsIt) {
    auto p = build("Probe 0 0 1 1");
    // Setting a name that is already cached reuses the same Animation, so three calls with two
    // distinct names leave two cache entries, and an empty name selects defaultCursor.
    p->setCursor("GUI/CURSOR/HOURGLASS/");
    Animation* hourglass = p->cursor;
    p->setCursor("GUI/CURSOR/ROLLOVER/");
    p->setCursor("GUI/CURSOR/HOURGLASS/");
    EXPECT_EQ(p->cursor, hourglass);
    EXPECT_EQ(p->cursorCache.size(), 2u);
    p->setCursor("");
    EXPECT_EQ(p->cursor, &p->defaultCursor);

    recorder.clear();
    p->draw(white, false);
    EXPECT_TRUE(recorder.callsTo("drawSprite").empty());
    // The cursor sprite is drawn only when the second argument is true. A name that loads nothing
    // draws no cursor at all.
    p->draw(white, true);
    EXPECT_EQ(recorder.callsTo("drawSprite").size(), 1u);
    p->setCursor("GUI/CURSOR/MISSING/");
    recorder.clear();
    p->draw(white, true);
    EXPECT_TRUE(recorder.callsTo("drawSprite").empty());
}

} // namespace
