/*
 * Tests the Button, MiniButton and Text widgets against a fixture that records draw calls and the
 * sounds played. ButtonTest loads button pictures whose right caps differ in width for each look,
 * so the x at which the right cap lands tells which look was drawn. Tests call the event methods
 * directly (onHover, onClick, onRelease, onLeave) and read back look(), the recorded sprite and
 * rotated calls, and the sounds. Text tests build one-line pages and check where the glyph lands
 * and what colour it is given.
 */
#include "widgets/button.hpp"
#include "widgets/text.hpp"

#include "support/widget_fixture.hpp"

#include <map>
#include <string>

namespace {

class ButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::vector<DatafileObject> objects;
        // The right caps differ in width, so where one lands tells the look.
        const std::pair<const char*, int> looks[] = {
            {"INACTIVE", 12}, {"ACTIVE", 14}, {"HOVER", 16}};
        // Each look gets a left cap 10 wide, a centre 4 wide and a right cap 12, 14 or 16 wide,
        // all 64 high, plus a 32 x 32 mini button picture.
        for (const auto& [look, rightWidth] : looks) {
            const std::string base = std::string("GUI/BUTTON/") + look + "/";
            addPicture(objects, base + "LEFT/", 10, 64);
            addPicture(objects, base + "CENTER/", 4, 64);
            addPicture(objects, base + "RIGHT/", rightWidth, 64);
            addPicture(objects, std::string("GUI/MINIBUTTON/") + look + "/", 32, 32);
        }
        useData(objects);
    }
};

// The table shows the rule: special=disabled disables even when the required attribute is set, and
// requireAttribute names an attribute that must be non-empty (an empty name disables). When
// requireAttribute is present, "require" is not read. require=curProfile needs a current profile,
// and the match is case-sensitive, so "CurProfile" disables nothing.
TEST_F(ButtonTest, TheDisabledRuleDecidesInItsOrder) {
    struct Case {
        std::map<std::string, std::string> attributes;
        bool profile;
        bool disabled;
    } cases[] = {
        {{}, false, false},
        {{{"special", "disabled"}, {"requireAttribute", "level"}, {"level", "x"}}, true, true},
        {{{"special", "player"}}, false, false},
        {{{"requireAttribute", "level"}}, true, true},
        {{{"requireAttribute", "level"}, {"level", ""}}, true, true},
        {{{"requireAttribute", "level"}, {"level", "a"}}, true, false},
        {{{"requireAttribute", ""}}, true, true},
        // The attribute test decides: "require" is not consulted.
        {{{"requireAttribute", "level"}, {"level", "a"}, {"require", "curProfile"}}, false, false},
        {{{"require", "curProfile"}}, false, true},
        {{{"require", "curProfile"}}, true, false},
        {{{"require", "CurProfile"}}, false, false},
    };
    for (const Case& c : cases) {
        widgets::Button button(0, 0, 100);
        for (const auto& [key, value] : c.attributes)
            button.attributes[key] = value;
        // Each case sets or clears the current profile, so no case inherits the previous one's.
        setCurrentProfile(c.profile ? std::make_unique<Profile>() : nullptr);
        EXPECT_EQ(button.isDisabled(), c.disabled) << c.attributes.size() << " " << c.profile;
    }
}

TEST_F(ButtonTest, EventsPickTheLookAndTheReleasePlaysItsSound) {
    widgets::Button button(0, 0, 100);
    button.onHover();
    EXPECT_EQ(button.look(), widgets::Button::hover);
    button.onClick();
    EXPECT_EQ(button.look(), widgets::Button::active);
    button.onRelease();
    EXPECT_EQ(button.look(), widgets::Button::hover);
    EXPECT_TRUE(sounds.empty());
    button.attributes["releaseSound"] = "ui::click";
    button.onRelease();
    EXPECT_EQ(sounds, std::vector<std::string>{"ui::click"});
    button.onLeave();
    EXPECT_EQ(button.look(), widgets::Button::inactive);

    button.onHover();
    button.attributes["special"] = "disabled";
    // Once disabled, click, release and leave change nothing: the look stays hover and no second
    // release sound is played.
    for (auto event :
         {&widgets::Button::onClick, &widgets::Button::onRelease, &widgets::Button::onLeave})
        (button.*event)();
    EXPECT_EQ(button.look(), widgets::Button::hover);
    EXPECT_EQ(sounds.size(), 1u);
    // The first draw while disabled shows it inactive, at half alpha.
    button.draw(0, 0, Color(1, 1, 1, 0.8f));
    EXPECT_EQ(button.look(), widgets::Button::inactive);
    // Only the two caps are sprites; with no text there is no label. The inactive right cap is 12
    // wide, so it sits at 100 - 12 = 88.
    const auto pieces = callsOf("drawSprite");
    ASSERT_EQ(pieces.size(), 2u) << "no label";
    // Half of the 0.8 alpha that was passed in.
    EXPECT_FLOAT_EQ(pieces[0].colours[0].a, 0.4f);
    EXPECT_EQ(pieces[1].numbers[0], 100 - 12) << "the inactive right cap";
}

TEST_F(ButtonTest, DrawsCapsAStretchedCentreAndACentredLabel) {
    // Play builds its dialog buttons with zeros and places them itself.
    widgets::Button button(0, 0, 0);
    button.drawRect = Widget::Rect{100, 50, 200, 64};
    button.attributes["text"] = "ab";
    button.onHover();
    button.draw(5, 7, Color(1, 1, 1, 1));
    const auto sprites = callsOf("drawSprite");
    const auto centre = callsOf("drawRotated");
    ASSERT_EQ(sprites.size(), 4u) << "two caps, two glyphs";
    ASSERT_EQ(centre.size(), 1u);
    // The drawing offset (5, 7) is added to the rectangle: 100 + 5 and 50 + 7.
    EXPECT_EQ(sprites[0].numbers[0], 105);
    EXPECT_EQ(sprites[0].numbers[1], 57);
    EXPECT_EQ(sprites[1].numbers[0], 105 + 200 - 16) << "the hover right cap";
    // The centre starts after the 10-wide left cap, at 105 + 10, and its scale is the gap between
    // the caps over the centre's width: (200 - 10 - 16) / 4 = 43.5.
    EXPECT_EQ(centre[0].numbers[0], 115);
    EXPECT_FLOAT_EQ(float(centre[0].numbers[2]), 174.0f / 4.0f);
    // "ab" is 51 wide, the glyphs 16 high on a 64-high centre.
    EXPECT_EQ(sprites[2].numbers[0], 105 + 100 - 25);
    EXPECT_EQ(sprites[2].numbers[1], 57 + 32 - 8);

    recorder.clear();
    // At width 20 the caps (10 + 16) overlap, leaving no room for a centre, so it is skipped while
    // both caps and both glyphs are still drawn.
    button.drawRect.w = 20;
    button.draw(0, 0, Color(1, 1, 1, 1));
    EXPECT_TRUE(callsOf("drawRotated").empty());
    EXPECT_EQ(callsOf("drawSprite").size(), 4u);
}

class ButtonWithoutCentreTest : public WidgetTest {};

// This fixture loads no pictures in SetUp. With the inactive centre absent, draw records no call
// at all: no caps and no label.
TEST_F(ButtonWithoutCentreTest, AMissingPieceDrawsNothingAtAll) {
    std::vector<DatafileObject> objects;
    addPicture(objects, "GUI/BUTTON/INACTIVE/LEFT/", 10, 64);
    addPicture(objects, "GUI/BUTTON/INACTIVE/RIGHT/", 12, 64);
    useData(objects);
    widgets::Button button(0, 0, 100);
    button.attributes["text"] = "a";
    button.draw(0, 0, Color(1, 1, 1, 1));
    EXPECT_TRUE(recorder.calls.empty());
}

// A 200 x 64 button at (100, 50) gets the hit rectangle (100, 53, 193, 49), and a 32 x 32 mini
// button at (10, 10) gets (9, 9, 27, 27).
TEST_F(ButtonTest, RefreshShrinksTheHitRectangleToTheBody) {
    auto page = build("Button 100 50 200 64\nMiniButton 10 10 32 32\n");
    const Widget::Rect& button = widgetAt<widgets::Button>(*page, 0).hitRect;
    EXPECT_EQ((std::vector<int>{button.x, button.y, button.w, button.h}),
              (std::vector<int>{100, 53, 193, 49}));
    const Widget::Rect& mini = widgetAt<widgets::MiniButton>(*page, 1).hitRect;
    EXPECT_EQ((std::vector<int>{mini.x, mini.y, mini.w, mini.h}), (std::vector<int>{9, 9, 27, 27}));
}

TEST_F(ButtonTest, TheMiniButtonShowsTheLookOfItsLastEvent) {
    widgets::MiniButton mini;
    mini.drawRect = Widget::Rect{10, 20, 32, 32};
    mini.onClick();
    mini.draw(1, 2, Color(1, 1, 1, 1));
    const auto shown = callsOf("drawSprite");
    ASSERT_EQ(shown.size(), 1u);
    // The drawing offset (1, 2) is added to the drawRect position (10, 20).
    EXPECT_EQ(shown[0].numbers[0], 11);
    EXPECT_EQ(shown[0].numbers[1], 22);
    mini.onRelease();
    EXPECT_EQ(mini.look(), widgets::MiniButton::hover);
    mini.onLeave();
    EXPECT_EQ(mini.look(), widgets::MiniButton::inactive);
}

class TextTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // No objects are loaded, yet one glyph is still drawn for "a" in each text test.
        useData({});
    }
};

TEST_F(TextTest, AlignsOnItsPoint) {
    // An empty align leaves the glyph on the point (x 300); "center" and "right" move it left.
    // "Center" matches neither, so the match is case-sensitive.
    const std::pair<std::string, int> cases[] = {
        {"", 300}, {"center", 280}, {"right", 259}, {"Center", 300}};
    for (const auto& [align, x] : cases) {
        recorder.clear();
        auto page = build("Text text=a align=" + align + " 300 40 0 0\n");
        page->widgets.front()->draw(0, 0, Color(1, 1, 1, 1));
        const auto glyph = callsOf("drawSprite");
        ASSERT_EQ(glyph.size(), 1u) << align;
        EXPECT_EQ(glyph[0].numbers[0], x) << align;
        EXPECT_EQ(glyph[0].numbers[1], 40) << align;
    }
}

TEST_F(TextTest, AppliesItsColourFactorsOnceMore) {
    struct Case {
        std::string factors;
        Color given;
        Color drawn;
    } cases[] = {
        {"a=0.5", Color(1, 1, 1, 0.5f), Color(1, 1, 1, 0.25f)},
        {"a=abc", Color(1, 1, 1, 0.5f), Color(1, 1, 1, 0.5f)},
        {"r=2", Color(0.25f, 1, 1, 1), Color(0.5f, 1, 1, 1)},
        {"g=0", Color(0.5f, 0.5f, 0.5f, 1), Color(0.5f, 0, 0.5f, 1)},
    };
    for (const Case& c : cases) {
        recorder.clear();
        auto page = build("Text text=a " + c.factors + " 0 0 0 0\n");
        page->widgets.front()->draw(0, 0, c.given);
        const auto glyph = callsOf("drawSprite");
        ASSERT_EQ(glyph.size(), 1u);
        const Color& got = glyph[0].colours[0];
        EXPECT_FLOAT_EQ(got.r, c.drawn.r) << c.factors;
        EXPECT_FLOAT_EQ(got.g, c.drawn.g) << c.factors;
        EXPECT_FLOAT_EQ(got.a, c.drawn.a) << c.factors;
    }
    // Through the page, a factor of 2 on red 0.25 counts twice.
    recorder.clear();
    auto page = build("Text text=a r=2 0 0 0 0\n");
    page->draw(Color(0.25f, 1, 1, 1), false);
    const auto glyph = callsOf("drawSprite");
    ASSERT_EQ(glyph.size(), 1u);
    EXPECT_FLOAT_EQ(glyph[0].colours[0].r, 1.0f);
}

// The text is set, but the widget was never built into a page, and it draws nothing.
TEST_F(TextTest, DrawsNothingBeforeItsRefresh) {
    widgets::Text label;
    label.attributes["text"] = "a";
    label.draw(0, 0, Color(1, 1, 1, 1));
    EXPECT_TRUE(recorder.calls.empty());
}

} // namespace
