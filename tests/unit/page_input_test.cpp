// The page's input pass: pointer edges and moves into widget events, ticks, keys for the
// widgets first, and the hidden key sequence.
#include "core/profile.hpp"
#include "gui/state_factories.hpp"
#include "support/log_capture.hpp"
#include "support/page_fixture.hpp"
#include "support/input_landing.hpp"

namespace {

using PageInputTest = PageTest;

// Two overlapping widgets and one apart, at rest on a default window: origin (100, 100).
const char* const threeButtons = "Probe name=a 10 10 50 50 clickAction=ca releaseAction=ra "
                                 "hoverAction=ha leaveAction=la\n"
                                 "Probe name=b 30 30 50 50\n"
                                 "Probe name=c 200 10 50 50\n";

TEST_F(PageInputTest, TheFirstLineUnderThePointerStrictlyInsideGetsTheEvents) {
    struct Case {
        int x, y;
        const char* hit;
    } cases[] = {{140, 140, "a"}, {110, 140, ""},  {111, 111, "a"}, {159, 159, "a"},
                 {160, 150, "b"}, {179, 179, "b"}, {180, 150, ""},  {320, 140, "c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        auto page = build(threeButtons);
        input.x = c.x;
        input.y = c.y;
        events().clear();
        input.buttons = 1;
        page->logic();
        const std::string expected = *c.hit ? std::string(c.hit) + ":click" : std::string();
        EXPECT_EQ(events().empty() ? std::string() : events().front(), expected);
    }
}

TEST_F(PageInputTest, PressMoveOffAndReleaseElsewhere) {
    auto page = build(threeButtons);
    input.x = 140;
    input.y = 140;
    page->logic(); // the first pass counts as a move: a hover
    input.buttons = 1;
    page->logic();
    input.x = 300;
    page->logic();
    input.x = 301;
    page->logic();
    input.buttons = 0;
    page->logic();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"a:hover", "a:click", "a:drag", "a:drag", "a:leave"}));
    EXPECT_EQ(page->focused, nullptr);
    EXPECT_FALSE(probe(*page, 0).hasFocus);
    // The focused widget's own leave handler only: no leaveAction, no releaseAction.
    page->pollActions();
    EXPECT_EQ(queued(*page), (std::vector<std::string>{"ha", "ca"}));
}

TEST_F(PageInputTest, APressOnEmptySpaceKeepsTheFocusUntilTheRelease) {
    auto page = build("Probe name=a hasFocus=1 10 10 50 50\n"
                      "Probe name=k hasFocus=1 preserveFocus=1 10 100 50 50");
    input.x = 400;
    input.y = 400;
    page->logic();
    input.buttons = 1;
    page->logic();
    EXPECT_EQ(page->focused, &probe(*page, 1));
    input.buttons = 0;
    page->logic();
    EXPECT_EQ(page->focused, &probe(*page, 1)); // it preserves its focus

    auto plain = build("Probe name=a hasFocus=1 10 10 50 50");
    input.buttons = 1;
    plain->logic();
    input.buttons = 0;
    events().clear();
    plain->logic();
    EXPECT_EQ(events(), (std::vector<std::string>{"a:leave"}));
    EXPECT_EQ(plain->focused, nullptr);
}

TEST_F(PageInputTest, ReleaseAndHoverOfOnePassQueueHoverFirst) {
    auto page = build(threeButtons);
    input.x = 140;
    input.y = 140;
    page->logic();
    input.buttons = 1;
    page->logic();
    page->pollActions();
    page->clearActions();
    input.buttons = 0;
    input.x = 141;
    page->logic();
    page->pollActions();
    EXPECT_EQ(queued(*page), (std::vector<std::string>{"ha", "ra"}));
    // A pass without a move hovers nothing.
    page->clearActions();
    page->logic();
    EXPECT_FALSE(page->pollActions());
}

TEST_F(PageInputTest, ThePointerIsScaledToTheDesignScreenAndMeasuredFromTheOrigin) {
    auto page = build("Window w=200 h=100\nProbe name=a 95 45 10 10");
    input.width = 800;
    input.height = 600;
    input.x = 400;
    input.y = 300;
    input.buttons = 1;
    page->logic();
    // (320, 240) on the design screen, origin (220, 190): (100, 50) on the page. The first
    // pass counts as a move, which drags the widget just pressed.
    EXPECT_EQ(page->lastPointerX, 100);
    EXPECT_EQ(page->lastPointerY, 50);
    EXPECT_EQ(events(), (std::vector<std::string>{"a:click", "a:drag"}));
}

// A press that lands during the pass that moves off a widget, after the pass saw the button
// up, leaves that pass a move with the button up: the widget lets go of its hover.
TEST_F(PageInputTest, APassThatSawTheButtonUpLetsTheHoveredWidgetGo) {
    int passesUp = 0;
    bool inside = true;
    for (int n = 1; inside; ++n) {
        SCOPED_TRACE(testing::Message() << "press after look " << n);
        auto page = build(threeButtons);
        input.x = 140;
        input.y = 140;
        input.buttons = 0;
        page->logic();
        ASSERT_EQ(page->hovered, &probe(*page, 0));
        events().clear();
        input.x = 400;
        inside = landAfterLook(
            input, n, [&] { input.buttons = 1; }, [&] { page->logic(); });
        if (!page->buttonWasDown) {
            ++passesUp;
            EXPECT_EQ(events(), std::vector<std::string>{"a:leave"});
            EXPECT_EQ(page->hovered, nullptr);
        }
    }
    EXPECT_GT(passesUp, 0);
}

TEST_F(PageInputTest, APressFocusesAndEmptiesTheKeyBufferOnce) {
    auto page = build(threeButtons);
    input.x = 140;
    input.y = 140;
    input.type('x');
    input.buttons = 1;
    page->logic();
    EXPECT_EQ(input.clears, 1);
    EXPECT_TRUE(probe(*page, 0).hasFocus);
    input.buttons = 0;
    page->logic();
    input.buttons = 1;
    page->logic();
    EXPECT_EQ(input.clears, 2);
}

TEST_F(PageInputTest, KeysGoToTheWidgetsFirstAndNoneIsLost) {
    auto page = build("Probe name=k readsKeys=1 0 0 1 1");
    input.typeText("qz");
    page->logic();
    page->logic();
    EXPECT_EQ(probe(*page, 0).keysRead, (std::vector<int>{'q', 'z'}));
    EXPECT_EQ(page->hiddenStep, 0);
}

// Allegro's input thread puts a key in the buffer whenever it comes, also after the widget that
// reads keys has looked in this pass: that key waits for the widget, not for the hidden sequence.
// A name typed on a busy machine lost a letter there.
TEST_F(PageInputTest, AKeyThatComesDuringThePassWaitsForTheWidgets) {
    auto page = build("Probe name=k readsKeys=1 0 0 1 1\nProbe name=late typesOnTick=T 0 0 1 1");
    page->logic();
    page->logic();
    EXPECT_EQ(probe(*page, 0).keysRead, std::vector<int>{'T'});
    EXPECT_TRUE(input.keys.empty());
}

class FakeEditor : public GuiState {
public:
    explicit FakeEditor(FakeClock& clock) : clock(clock) { ++made; }
    void draw() override { clock.advance(25); }
    LogicResult logic(StateRunner&) override {
        ++ticks;
        return LogicResult::endLoop;
    }
    FakeClock& clock;
    static inline int made = 0;
    static inline int ticks = 0;
};

TEST_F(PageInputTest, TheHiddenSequenceRunsTheEditorAndItsVariantGivesStars) {
    editorFactory() = [this] { return std::make_unique<FakeEditor>(clock); };
    struct Case {
        const char* typed;
        int editors;
        bool stars;
    } cases[] = {{"qzedit", 1, false},  {"qzxedit", 0, false}, {"qzxqzedit", 1, false},
                 {"qqzedit", 0, false}, {"qzed5", 0, true},    {"qze5", 0, false},
                 {"qzed5it", 0, true}};
    for (const bool signedIn : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.typed << (signedIn ? " signed in" : ""));
            if (signedIn)
                currentProfile = std::make_unique<Profile>();
            FakeEditor::made = 0;
            auto page = build("Probe name=a 0 0 1 1");
            input.typeText(c.typed);
            while (!input.keys.empty())
                page->logic();
            EXPECT_EQ(FakeEditor::made, c.editors);
            EXPECT_EQ(page->wantsTimerReset, c.editors > 0);
            if (signedIn) {
                const int expected = c.stars ? 5 : 0;
                EXPECT_EQ(currentProfile->starCount(1), expected);
                EXPECT_EQ(currentProfile->starCount(180), expected);
                EXPECT_EQ(currentProfile->starCount(181), 0);
            }
            currentProfile.reset();
        }
    }
    resetStateFactories();
}

TEST_F(PageInputTest, TheStarsVariantWaitsForTheSignIn) {
    auto profile = std::make_unique<Profile>();
    ASSERT_TRUE(profile->setPassword("secret1"));
    (void)setCurrentProfile(std::move(profile));
    auto page = build("Probe 0 0 1 1");
    LogCapture log(gameLog);
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        if (signedIn)
            markSignedIn();
        input.typeText("qzed5");
        while (!input.keys.empty())
            page->logic();
        EXPECT_EQ(currentProfile->starCount(1), signedIn ? 5 : 0);
    }
    EXPECT_EQ(log.count("Warning, action was canceled because the profile is not signed in."), 1);
    (void)setCurrentProfile(nullptr);
}

TEST_F(PageInputTest, WithNoEditorTheSequenceOnlyStartsOver) {
    const EditorFactory kept = editorFactory();
    editorFactory() = [] { return std::unique_ptr<GuiState>(); };
    auto page = build("Probe 0 0 1 1");
    input.typeText("qzedit");
    while (!input.keys.empty())
        page->logic();
    editorFactory() = kept;
    EXPECT_FALSE(page->wantsTimerReset);
    EXPECT_EQ(page->hiddenStep, 0);
}

} // namespace
