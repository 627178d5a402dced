// Sliders: arrow steps with their clamps, presses and drags on the track, and the geometry of
// a 230 pixel slider.
#include "form_widget_fixture.hpp"
#include "widgets/slider.hpp"

#include "support/input_landing.hpp"

#include <cmath>

using widgets::Slider;

namespace {

class SliderTest : public FormWidgetTest {
protected:
    // A slider at 10, 10 of width 230: k 8, track 128, right arrow from 208 to 240.
    // Attributes after the four numbers become the page's actions.
    std::unique_ptr<Gui> slider(const std::string& value, const std::string& extra = "",
                                const std::string& actions = "") {
        auto page = build("Slider value=" + value + " " + extra + " 10 10 230 32 " + actions);
        page->draw(Color(), false);
        return page;
    }
    static Slider& of(Gui& page) { return widget<Slider>(page, 0); }
};

TEST_F(SliderTest, ArrowsStepByAnEighthAndClampAtARelease) {
    const struct {
        const char* value;
        int x;
        int releases;
        const char* expected;
    } cases[] = {
        {"0.5", 230, 1, "0.625"}, {"0.5", 230, 4, "1"}, {"0.5", 230, 6, "1"},
        {"0.1", 20, 1, "0"},      {"1.7", 50, 1, "1"},  {"-3", 50, 1, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " at " + std::to_string(c.x));
        auto page = slider(c.value);
        for (int i = 0; i < c.releases; ++i)
            clickAt(*page, c.x, 20);
        EXPECT_EQ(of(*page).attributes["value"], c.expected);
    }
}

TEST_F(SliderTest, APressOnTheTrackThenAReleaseOnAnArrowAddsTheStepWithOneSound) {
    // The pointer's 0.375 is at x + 47 + 0.375 * 128.
    auto page = slider("0", "releaseSound=ui::click");
    const int at = 10 + 47 + 48;
    pass(*page, at, 20, 0);
    pass(*page, at, 20, 1);
    EXPECT_NEAR(std::stof(of(*page).attributes["value"]), 0.375f, 1e-6);
    pass(*page, 230, 20, 1);
    pass(*page, 230, 20, 0);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");
    EXPECT_EQ(heard(), (std::vector<std::string>{"ui::click"}));
}

TEST_F(SliderTest, AnArrowPressReleasedOutsideGivesNoSoundNoStepAndAPressInTheGapRewrites) {
    auto page = slider("0.50", "releaseSound=ui::click", "releaseAction=set");
    clickAt(*page, 10 + 40, 20);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");
    EXPECT_EQ(heard(), (std::vector<std::string>{"ui::click"}));
    page->pollActions();
    page->clearActions();
    pass(*page, 20, 20, 1);
    pass(*page, 400, 200, 1);
    pass(*page, 400, 200, 0);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");
    EXPECT_EQ(heard(), (std::vector<std::string>{"ui::click"}));
    page->pollActions();
    EXPECT_TRUE(queued(*page).empty());
    EXPECT_EQ(of(*page).leftArrow, &of(*page).arrowInactive);
}

TEST_F(SliderTest, APressOutsideThenAHoverWithTheButtonHeldFollowsThePointer) {
    auto page = slider("0");
    pass(*page, 400, 200, 0);
    pass(*page, 400, 200, 1);
    pass(*page, 10 + 47 + 64, 20, 1);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");
    pass(*page, 10 + 47 + 32, 20, 1);
    EXPECT_EQ(of(*page).attributes["value"], "0.25");
}

TEST_F(SliderTest, APressOnTheTrackThenADragMovesTheValueAndTheReleaseKeepsIt) {
    auto page = slider("0", "releaseSound=ui::click", "releaseAction=set");
    // The pointer selects 0 at x + 47 and 1 at x + 47 + 128; the slider spans y 10 to 42.
    const int zero = 10 + 47;
    pass(*page, zero + 48, 20, 0);
    pass(*page, zero + 48, 20, 1);
    EXPECT_EQ(of(*page).attributes["value"], "0.375");
    const struct {
        int x;
        int y;
        int buttons;
        const char* value;
    } moves[] = {
        {zero + 64, 20, 1, "0.5"},
        {zero + 128, 10, 1, "1"},
        {zero, 42, 1, "0"},
        // Off the slider's height the drag goes on by x alone, above and below.
        {zero + 16, 43, 1, "0.125"},
        {zero + 32, 0, 1, "0.25"},
        {zero + 96, 300, 1, "0.75"},
        // Past either end, between track and arrow or beyond the slider: that end.
        {zero + 140, 20, 1, "1"},
        {zero + 64, 20, 1, "0.5"},
        {zero + 400, 20, 1, "1"},
        {zero - 5, 20, 1, "0"},
        {zero + 64, 20, 1, "0.5"},
        {0, 60, 1, "0"},
        // Over an arrow the meter waits for the release's step.
        {zero + 80, 20, 1, "0.625"},
        {230, 20, 1, "0.625"},
        {zero + 80, 52, 1, "0.625"},
        // Let go below the slider: the value shown is the one kept.
        {zero + 80, 52, 0, "0.625"},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.x << ", " << m.y);
        pass(*page, m.x, m.y, m.buttons);
        EXPECT_EQ(of(*page).attributes["value"], m.value);
    }
    EXPECT_EQ(heard(), (std::vector<std::string>{"ui::click"}));
    page->pollActions();
    EXPECT_EQ(queued(*page), (std::vector<std::string>{"set"}));
    EXPECT_EQ(page->focused, nullptr);
}

TEST_F(SliderTest, OnlyAPressOffTheArrowsDragsAndOnlyWhileTheButtonIsHeld) {
    const int zero = 10 + 47;
    // A press on an arrow taken onto the track: the release off the arrow changes nothing.
    auto page = slider("0.5");
    pass(*page, 20, 20, 0);
    pass(*page, 20, 20, 1);
    pass(*page, zero + 16, 20, 1);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");
    pass(*page, zero + 16, 20, 0);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");

    // A slider that keeps the focus after its release gets the free moves as drags too.
    page = slider("0.5", "preserveFocus=1");
    clickAt(*page, zero + 32, 20);
    EXPECT_EQ(of(*page).attributes["value"], "0.25");
    pass(*page, zero + 96, 20, 0);
    EXPECT_EQ(of(*page).attributes["value"], "0.25");
}

// Allegro's thread may let go of the button or move the pointer between any two looks of a
// pass: the slider acts on the pointer and the button as the page's pass saw them.
TEST_F(SliderTest, WhateverLandsDuringAPassTheSliderFollowsWhatThePassSaw) {
    const int zero = 10 + 47;
    const auto valueAt = [&](int x) { return float(x - zero) / 128.0f; };
    int heldDrags = 0;
    bool inside = true;
    for (int n = 1; inside; ++n) {
        SCOPED_TRACE(testing::Message() << "release after look " << n);
        auto page = slider("0");
        pass(*page, zero + 32, 20, 0);
        pass(*page, zero + 32, 20, 1);
        input.x = zero + 96 + page->originX();
        inside = landAfterLook(
            input, n, [&] { input.buttons = 0; }, [&] { page->logic(); });
        // A pass that saw the button held drags to where it saw the pointer.
        if (page->buttonWasDown) {
            ++heldDrags;
            EXPECT_EQ(of(*page).attributes["value"], "0.75");
        }
    }
    EXPECT_GT(heldDrags, 0);

    inside = true;
    for (int n = 1; inside; ++n) {
        SCOPED_TRACE(testing::Message() << "move after look " << n);
        auto page = slider("0");
        pass(*page, zero + 32, 20, 0);
        input.buttons = 1;
        inside = landAfterLook(
            input, n, [&] { input.x += 64; }, [&] { page->logic(); });
        // The press sets the value where the pass hit the slider.
        EXPECT_FLOAT_EQ(std::stof(of(*page).attributes["value"]), valueAt(page->lastPointerX));
    }
}

TEST_F(SliderTest, AWideSliderDrawsItsRightArrowWhereItIsTested) {
    useData({{"GUI/MINIBUTTON/INACTIVE/0", {32, 32}}, {"GUI/SLIDER/METER/0", {16, 8}}});
    auto page = build("Slider value=0.5 10 10 230 32");
    EXPECT_EQ(of(*page).tiles(), 8);
    EXPECT_EQ(of(*page).trackWidth(), 128);
    recorder.clear();
    page->draw(Color(), false);
    const auto sprites = recorder.callsTo("drawSprite");
    // Left arrow, "-", right arrow, "+".
    ASSERT_EQ(sprites.size(), 4u);
    EXPECT_EQ(sprites[0].numbers[0], 100 + 10);
    EXPECT_EQ(sprites[2].numbers[0], 100 + 10 + 198);
    EXPECT_EQ(sprites[3].numbers[0], 100 + 10 + 198 + 16 - 2);
    const auto meter = recorder.callsTo("drawRotated");
    ASSERT_EQ(meter.size(), 1u);
    EXPECT_EQ(meter[0].numbers[2], 4.0);
    // Released at both ends of the right arrow's test; the page's hit test stops short of
    // the right edge.
    for (int x : {10 + 198, 10 + 229}) {
        of(*page).attributes["value"] = "0";
        clickAt(*page, x, 20);
        EXPECT_EQ(of(*page).attributes["value"], "0.125") << x;
    }
}

TEST_F(SliderTest, ANarrowSliderHasNoTrackAndNeverWritesNan) {
    auto page = build("Slider value=0.5 10 10 110 32");
    page->draw(Color(), false);
    for (int x = 45; x < 90; x += 5)
        clickAt(*page, x, 20);
    EXPECT_EQ(of(*page).attributes["value"], "0.5");
    clickAt(*page, 115, 20);
    EXPECT_EQ(of(*page).attributes["value"], "0.625");
}

} // namespace
