// Text fields: editing one key a tick, caret and scroll, masks and restrictions, the boxes
// they tick, the copies they feed and the enter action.
#include "form_widget_fixture.hpp"
#include "widgets/input.hpp"

#include "support/input_landing.hpp"

#include <allegro.h>

using widgets::Input;

namespace {

class InputFieldTest : public FormWidgetTest {
protected:
    // Each test starts from an empty data table; tests that need sprites call useData again with
    // their entries.
    void SetUp() override {
        FormWidgetTest::SetUp();
        useData({});
    }
    static Input& field(Gui& page, int index = 0) { return widget<Input>(page, index); }
    // Types the keys one pass each.
    void typeKeys(Gui& page, const std::vector<std::pair<int, int>>& keys) {
        // Each pair is a character and a scancode, and every key gets its own logic pass, because
        // the field reads one key a tick.
        for (const auto& [character, scancode] : keys) {
            input.type(character, scancode);
            page.logic();
        }
    }
    void typeText(Gui& page, const std::string& text) {
        for (char c : text) {
            // The cast to unsigned char keeps bytes above 127 from being passed as negative ints.
            input.type(static_cast<unsigned char>(c));
            page.logic();
        }
    }
};

TEST_F(InputFieldTest, ALongTextScrollsWithTheCaretAndShowsTheArrows) {
    useData({{"GUI/INPUTBOX/ARROW/LEFT/0", {8, 8}}, {"GUI/INPUTBOX/ARROW/RIGHT/0", {9, 9}}});
    auto page = build("Input hasFocus=1 value=abcdefghijklmno 10 10 150 32");
    Input& in = field(*page);
    // 118 pixels of room: eleven letters of ten pixels fit, the twelfth would not.
    EXPECT_EQ(in.caret, 15);
    // The caret sits at the end of the fifteen letters and eleven are visible, so the first shown
    // letter is 15 − 11 = 4.
    EXPECT_EQ(in.scrollStart, 4);
    EXPECT_EQ(in.visibleLength(), 11);
    EXPECT_EQ(in.hitRect.x, 9);
    EXPECT_EQ(in.hitRect.y, 9);
    EXPECT_EQ(in.hitRect.w, 143);
    EXPECT_EQ(in.hitRect.h, 41);

    page->draw(Color(), false);
    // Gathers the first number of every drawSprite call whose second number is 118. While
    // scrolled, only one appears, at 100+10−32; after Home, only one at 100+10+150. That is one
    // sprite on the side where text is hidden.
    auto arrows = [&] {
        std::vector<double> widths;
        for (const RecordedCall& call : recorder.callsTo("drawSprite")) {
            if (call.numbers[1] == 100 + 10 + 8)
                widths.push_back(call.numbers[0]);
        }
        return widths;
    };
    EXPECT_EQ(arrows(), (std::vector<double>{100 + 10 - 32}));

    typeKeys(*page, {{0, KEY_HOME}});
    EXPECT_EQ(in.scrollStart, 0);
    // Clearing drops the first draw's calls, so the next check sees only the second draw.
    recorder.clear();
    page->draw(Color(), false);
    EXPECT_EQ(arrows(), (std::vector<double>{100 + 10 + 150}));
    // Twelve Right presses from 0 put the caret at 12; with eleven letters visible, the view
    // scrolls to 12 − 11 = 1.
    typeKeys(*page, std::vector<std::pair<int, int>>(12, {0, KEY_RIGHT}));
    EXPECT_EQ(in.caret, 12);
    EXPECT_EQ(in.scrollStart, 1);
}

TEST_F(InputFieldTest, KeysAtTheEndsChangeNothingAndEditingWorksInTheMiddle) {
    auto page = build("Input hasFocus=1 value=abc 10 10 150 32");
    Input& in = field(*page);
    // Del and Right at the end of the text do nothing: the value stays "abc" and the caret stays
    // at 3.
    typeKeys(*page, {{0, KEY_DEL}, {0, KEY_RIGHT}});
    EXPECT_EQ(in.attributes["value"], "abc");
    EXPECT_EQ(in.caret, 3);
    typeKeys(*page, {{0, KEY_HOME}, {8, KEY_BACKSPACE}, {0, KEY_LEFT}});
    EXPECT_EQ(in.attributes["value"], "abc");
    EXPECT_EQ(in.caret, 0);
    // Trace from caret 0: Right gives 1, 'x' gives "axbc" at 2, Del removes 'b' to give "axc", and
    // Backspace removes 'x' to leave "ac" at 1.
    typeKeys(*page, {{0, KEY_RIGHT}, {'x', KEY_X}, {127, KEY_DEL}, {8, KEY_BACKSPACE}});
    EXPECT_EQ(in.attributes["value"], "ac");
    EXPECT_EQ(in.caret, 1);
    // Control bytes, ESC and the keypad's CR among them, never land in the text; nor does the
    // delete byte from a key the field does not handle.
    typeKeys(*page, {{27, KEY_ESC}, {13, KEY_ENTER_PAD}, {9, KEY_TAB}, {1, KEY_A}, {127, 0}});
    EXPECT_EQ(in.attributes["value"], "ac");
}

TEST_F(InputFieldTest, APasswordShowsAndMeasuresStars) {
    auto page = build("Input hasFocus=1 special=password value=abcdefghijklmnopqrst 10 10 150 32");
    Input& in = field(*page);
    // Six-pixel stars: nineteen fit in 118 pixels, so the twentieth scrolls by one.
    EXPECT_EQ(in.scrollStart, 1);
    EXPECT_EQ(in.visibleLength(), 19);
    // After scrolling by one, the caret at the end sits behind nineteen six-pixel stars.
    EXPECT_EQ(in.caretOffset(), 19 * 6);
    page->draw(Color(), false);
    // One star glyph per character shown, on the text's line.
    int glyphs = 0;
    for (const RecordedCall& call : recorder.callsTo("drawSprite"))
        glyphs += call.numbers[1] == 100 + 10 + 10 ? 1 : 0;
    EXPECT_EQ(glyphs, 19);
}

TEST_F(InputFieldTest, RestrictionsAndTheBoxesTickedByTypingAndEmptying) {
    auto page = build("Input hasFocus=1 restrictTo=0123456789 checkOnType=t uncheckOnType=u "
                      "checkOnEmpty=e 10 10 150 32\n"
                      "Probe name=t 0 0 1 1\nProbe name=u checked=1 0 0 1 1\n"
                      "Probe name=e 0 0 1 1");
    Input& in = field(*page);
    // Only digits pass restrictTo, so "a1b2" leaves "12"; typing ticks t and unticks u.
    typeText(*page, "a1b2");
    EXPECT_EQ(in.attributes["value"], "12");
    EXPECT_EQ(probe(*page, 1).attributes["checked"], "1");
    EXPECT_EQ(probe(*page, 2).attributes["checked"], "0");
    // The refused "a" was read while the field was empty.
    EXPECT_EQ(probe(*page, 3).attributes["checked"], "1");
    // Each reset shows whether the next step ticks e again.
    probe(*page, 3).attributes["checked"] = "0";
    // Two Backspaces empty "12", so e is ticked again.
    typeKeys(*page, {{8, KEY_BACKSPACE}, {8, KEY_BACKSPACE}});
    EXPECT_EQ(probe(*page, 3).attributes["checked"], "1");
    probe(*page, 3).attributes["checked"] = "0";
    // Enter and Tab read while the field is empty tick e as well.
    typeKeys(*page, {{13, KEY_ENTER}});
    EXPECT_EQ(probe(*page, 3).attributes["checked"], "1");
    probe(*page, 3).attributes["checked"] = "0";
    typeKeys(*page, {{9, KEY_TAB}});
    EXPECT_EQ(probe(*page, 3).attributes["checked"], "1");
}

TEST_F(InputFieldTest, CopiesGoToEveryNamedTargetEveryPassFocusedOrNot) {
    auto page = build("Input value=pw syncValueWith=a syncValueWith1=x syncValueWith2=b "
                      "10 10 150 32\n"
                      "Input value=pw isConfirm=1 syncValueWith=c 10 60 150 32\n"
                      "Probe name=a 0 0 1 1\nProbe name=b 0 0 1 1\nProbe name=x 0 0 1 1\n"
                      "Probe name=c 0 0 1 1\nProbe name= 0 0 1 1");
    EXPECT_EQ(probe(*page, 2).attributes["value"], "pw");
    EXPECT_EQ(probe(*page, 3).attributes["value"], "pw");
    EXPECT_EQ(probe(*page, 4).attributes.count("value"), 0u);
    EXPECT_EQ(probe(*page, 5).attributes["confirm"], "pw");
    EXPECT_EQ(probe(*page, 5).attributes.count("value"), 0u);
    EXPECT_EQ(probe(*page, 6).attributes.count("value"), 0u);

    // Unfocused: it reads no key, yet copies.
    field(*page).attributes["value"] = "new";
    input.type('z', KEY_Z);
    page->logic();
    EXPECT_EQ(field(*page).attributes["value"], "new");
    EXPECT_EQ(probe(*page, 3).attributes["value"], "new");
    EXPECT_EQ(probe(*page, 6).attributes.count("value"), 0u);
}

TEST_F(InputFieldTest, EnterQueuesItsActionWithTheFieldAsSource) {
    auto page = build("Input hasFocus=1 enterAction=login value=x 10 10 150 32");
    // Enter queues "login" with the field as its source and leaves the value as it was.
    typeKeys(*page, {{13, KEY_ENTER}});
    ASSERT_EQ(queued(*page), (std::vector<std::string>{"login"}));
    EXPECT_EQ(page->actions[0].source, &field(*page));
    EXPECT_EQ(field(*page).attributes["value"], "x");
}

TEST_F(InputFieldTest, APressPutsTheCaretAtTheNearerSideOfAGlyph) {
    auto page = build("Input value=abcd 10 10 150 32");
    page->draw(Color(), false);
    const struct {
        int offset;
        int caret;
    } cases[] = {{5, 0}, {6, 1}, {15, 1}, {16, 2}, {100, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The three passes use buttons 0, 1 and 0 at one point, so the field sees a full press and
        // release there.
        pass(*page, 10 + c.offset, 20, 0);
        pass(*page, 10 + c.offset, 20, 1);
        pass(*page, 10 + c.offset, 20, 0);
        EXPECT_EQ(field(*page).caret, c.caret);
    }
}

// A click shorter than a pass: the release may land right after the pass saw the press, and
// the press still puts the caret where it hit.
TEST_F(InputFieldTest, APressThePassSawPutsTheCaretWhateverLandsAfter) {
    int presses = 0;
    bool inside = true;
    for (int n = 1; inside; ++n) {
        SCOPED_TRACE(testing::Message() << "release after look " << n);
        auto page = build("Input value=abcd 10 10 150 32");
        page->draw(Color(), false);
        // Offset 16 maps to caret 2 by the previous test.
        pass(*page, 10 + 16, 20, 0);
        input.buttons = 1;
        // The release lands right after look n within one logic pass; landAfterLook returns false
        // once n passes the number of looks made, which ends the loop.
        inside = landAfterLook(
            input, n, [&] { input.buttons = 0; }, [&] { page->logic(); });
        if (page->buttonWasDown) {
            ++presses;
            EXPECT_EQ(field(*page).caret, 2);
        }
    }
    EXPECT_GT(presses, 0);
}

TEST_F(InputFieldTest, AValueShortenedFromOutsideIsEditedAndDrawnSafely) {
    auto page = build("Input hasFocus=1 value=abcdefghijklmnop 10 10 150 32");
    Input& in = field(*page);
    in.attributes["value"] = "ab";
    page->draw(Color(), false);
    // The value "ab" is shorter than the old caret of 16. Backspace leaves "a" at 1, Del at the
    // end does nothing, and 'c' gives "ac" at 2 with no scroll.
    typeKeys(*page, {{8, KEY_BACKSPACE}, {127, KEY_DEL}, {'c', KEY_C}});
    EXPECT_EQ(in.attributes["value"], "ac");
    EXPECT_EQ(in.caret, 2);
    EXPECT_EQ(in.scrollStart, 0);
}

} // namespace
