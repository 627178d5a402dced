// Widgets that only draw or count: timers, pictures that slide and fade, shapes at fixed
// screen places, and the table of the machine's best players.
#include "core/profile.hpp"
#include "form_widget_fixture.hpp"
#include "widgets/image.hpp"
#include "widgets/local_highscore.hpp"
#include "widgets/timer.hpp"

#include <algorithm>
#include <filesystem>

namespace {

// Adds nothing to FormWidgetTest; the tests below use its page building, queued actions and
// recorded draws.
class PassiveWidgetTest : public FormWidgetTest {};

TEST_F(PassiveWidgetTest, ATimerQueuesOnceAPeriodCountedFromThePassThatQueued) {
    // Only the first two timers can ever queue anything. The ones with action=never have a time of
    // -1, no time at all, or one that does not parse.
    auto page = build("Timer time=1000 action=next 0 0 0 0\nTimer time=0 0 0 0 0\n"
                      "Timer time=-1 action=never 0 0 0 0\nTimer action=never 0 0 0 0\n"
                      "Timer time=soon action=never 0 0 0 0");
    const auto count = [&](const std::string& name) {
        const auto names = queued(*page);
        return std::count(names.begin(), names.end(), name);
    };
    clock.advance(1000);
    page->logic();
    // Exactly one period is not enough: more than 1000 ms must pass.
    EXPECT_EQ(count("next"), 0);
    clock.advance(1);
    page->logic();
    EXPECT_EQ(count("next"), 1);
    clock.advance(600);
    page->logic();
    clock.advance(400);
    page->logic();
    // Counted from the pass at 1001, the 1000 ms that follow are still not enough.
    EXPECT_EQ(count("next"), 1);
    clock.advance(1);
    page->logic();
    EXPECT_EQ(count("next"), 2);
    // A long cover gives one action, not one per missed period.
    clock.advance(10000);
    page->logic();
    EXPECT_EQ(count("next"), 3);
    // The zero timer queued its empty action at every pass.
    EXPECT_EQ(count(""), 6);
    for (const QueuedAction& action : page->actions) {
        const int source = action.action == "next" ? 0 : 1;
        // Each action records the timer that queued it: "next" came from the first widget, the
        // empty ones from the second.
        EXPECT_EQ(action.source, std::next(page->widgets.begin(), source)->get());
    }
    EXPECT_EQ(count("never"), 0);
}

class ImageTest : public PassiveWidgetTest {
protected:
    void SetUp() override {
        PassiveWidgetTest::SetUp();
        // One 16 px picture under pic/ gives both widgets a frame to draw.
        useData({{"pic/0", {16, 16}}});
    }
    // Where the picture was drawn, and its alpha.
    RecordedCall drawn(Gui& page) {
        recorder.clear();
        page.draw(Color(), false);
        const auto sprites = recorder.callsTo("drawSprite");
        const auto turned = recorder.callsTo("drawRotated");
        // Each Image draws exactly once, either plainly or scaled and turned.
        EXPECT_EQ(sprites.size() + turned.size(), 1u);
        return sprites.empty() ? turned.at(0) : sprites.at(0);
    }
};

TEST_F(ImageTest, ASlideEasesOutAndStartsOverOrRestsWhenOnce) {
    auto page = build("Image src=pic/ bounce=40 bounceTime=1000 bounceDirection=0.25 20 30 0 0\n"
                      "Image src=pic/ bounce=40 bounceTime=1000 bounceDirection=0.25 "
                      "bounceOnce=1 fadeIn=1 20 30 0 0");
    auto& once = widget<widgets::Image>(*page, 1);
    auto& again = widget<widgets::Image>(*page, 0);
    const auto x = [&](widgets::Image& image) {
        recorder.clear();
        // Drawn at an offset of (100, 100), the widget at (20, 30) starts at (120, 130).
        image.draw(100, 100, Color());
        const auto sprites = recorder.callsTo("drawSprite");
        EXPECT_EQ(sprites.size(), 1u);
        return sprites.empty() ? RecordedCall() : sprites[0];
    };
    EXPECT_EQ(x(again).numbers[0], 120);
    const RecordedCall first = x(once);
    EXPECT_EQ(first.numbers[0], 120);
    EXPECT_EQ(first.colours.at(0).a, 0.0f);
    EXPECT_EQ(once.attributes["hasBounced"], "1");
    clock.advance(500);
    // Halfway through the 1000 ms the slide has covered 28 of its 40 px, which is more than half:
    // it eases out. With direction 0.25 only x moves.
    EXPECT_EQ(x(again).numbers[0], 148);
    EXPECT_EQ(x(again).numbers[1], 130);
    clock.advance(501);
    // Past the period, the repeating slide starts over at 120. The bounceOnce image rests at 120 +
    // 40 = 160, fully faded in.
    EXPECT_EQ(x(again).numbers[0], 120);
    const RecordedCall rest = x(once);
    EXPECT_EQ(rest.numbers[0], 160);
    EXPECT_EQ(rest.colours.at(0).a, 1.0f);
}

// With no time to run, the slide stays at its start and the fade stays at 0, even after 700 ms.
TEST_F(ImageTest, ZeroTimeFadesInToNothingAndANegativeTimeCountsAsZero) {
    for (const char* time : {"0", "-5"}) {
        SCOPED_TRACE(time);
        auto page = build(std::string("Image src=pic/ bounce=40 fadeIn=1 bounceTime=") + time +
                          " 20 30 0 0");
        clock.advance(700);
        const RecordedCall call = drawn(*page);
        EXPECT_EQ(call.numbers[0], 120);
        EXPECT_EQ(call.numbers[1], 130 + 0);
        EXPECT_EQ(call.colours.at(0).a, 0.0f);
    }
}

// A rectangle that matches the 16 px picture, or has a zero side, draws it unscaled. A 32 by 8
// rectangle stretches it by 32/16 = 2 and 8/16 = 0.5. With a rotation set, the same rectangle
// draws at scale 1 and only turns.
TEST_F(ImageTest, ExactOrEmptyRectanglesDrawUnscaledOthersStretchAndRotationTurns) {
    const struct {
        const char* line;
        const char* primitive;
        double scaleX;
        double scaleY;
        double turn;
    } cases[] = {
        {"Image src=pic/ 20 30 16 16", "drawSprite", 0, 0, 0},
        {"Image src=pic/ 20 30 0 40", "drawSprite", 0, 0, 0},
        {"Image src=pic/ 20 30 32 8", "drawRotated", 2.0, 0.5, 0},
        {"Image src=pic/ rotation=0.5 20 30 32 8", "drawRotated", 1.0, 1.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto page = build(c.line);
        const RecordedCall call = drawn(*page);
        EXPECT_EQ(call.primitive, c.primitive);
        EXPECT_EQ(call.numbers[0], 120);
        EXPECT_EQ(call.numbers[1], 130);
        if (call.primitive == "drawRotated") {
            EXPECT_EQ(call.numbers[2], c.scaleX);
            EXPECT_EQ(call.numbers[3], c.scaleY);
            EXPECT_EQ(call.numbers[4], c.turn);
        }
    }
}

TEST_F(PassiveWidgetTest, APrimitiveFillsItsCornersAndStaysPutWhileItsPageSlides) {
    auto page = build("Primitive type=gradient r1=1 g1=0 b1=0 r3=0 x1=5 y1=6 width=7 height=8\n"
                      "Primitive type=line x1=bad y2=9 width=3\nPrimitive type=circle");
    page->x = 300;
    // The page is moved to x 300 and tinted at half, yet the expected rectangle stays at (5, 6)
    // with full colours.
    page->draw(Color(0.5f, 0.5f, 0.5f, 0.5f), false);
    const auto rects = recorder.callsTo("drawGradientRect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].numbers, (std::vector<double>{5, 6, 7, 8}));
    // Corner 2 matches corner 1 and corner 4 matches corner 3, with each unset channel at 1.
    const float expected[4][4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}};
    ASSERT_EQ(rects[0].colours.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Color& c = rects[0].colours[i];
        EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}),
                  std::vector<float>(expected[i], expected[i] + 4))
            << i;
    }
    const auto lines = recorder.callsTo("drawLine");
    ASSERT_EQ(lines.size(), 1u);
    // The unparsable x1 gives 0. The circle draws nothing, so there are only the two calls.
    EXPECT_EQ(lines[0].numbers, (std::vector<double>{0, 0, 0, 9, 3}));
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(PassiveWidgetTest, TheHighscoreTableShowsTheBestEightByScoreThenStars) {
    TempFolder profiles;
    // The global profiles folder is pointed at a temporary one and set back at the end.
    const std::string saved = profilesFolder;
    profilesFolder = profiles.path();
    const auto store = [&](const std::string& name, int score, int stars) {
        Profile profile;
        profile.name = name;
        if (score > 0)
            profile.setHighscore(1, score);
        if (stars > 0)
            profile.setStars(stars, 2);
        ASSERT_TRUE(profile.save(profiles / name));
    };
    // Ten players: scores 100 to 1000, the two at 500 told apart by stars.
    for (int i = 1; i <= 10; ++i)
        store("p" + std::to_string(i), 100 * i, i == 5 ? 1 : 0);
    store("q", 500, 3);
    store("nobody", 0, 0);
    // The sub-folder is not read as a player: the ten players plus q and nobody make 12 rows.
    std::filesystem::create_directory(profiles / "folder");

    // Saving profiles resets the datafile password: the pictures come after.
    useData({{"misc/star/lit/0", {16, 16}}});
    auto page = build("LocalHighscore 20 40 420 200");
    auto& table = widget<widgets::LocalHighscore>(*page, 0);
    ASSERT_EQ(table.rows.size(), 12u);
    // The table's hit rectangle has zero height.
    EXPECT_EQ(table.hitRect.h, 0);
    std::vector<std::string> names;
    for (const HighscoreRow& row : table.rows)
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"p10", "p9", "p8", "p7", "p6", "q", "p5", "p4", "p3",
                                               "p2", "p1", "nobody"}));
    // q and p5 both have 500, and q's 3 stars put it first.
    EXPECT_EQ(table.rows[5].stars, 3);
    EXPECT_EQ(table.rows.back().score, 0);

    page->draw(Color(1, 1, 1, 0.5f), false);
    const auto sprites = recorder.callsTo("drawSprite");
    // The star icons: eight rows, 32 pixels apart, faded.
    std::vector<RecordedCall> stars;
    for (const RecordedCall& call : sprites) {
        // Each star icon sits at the page offset of 100, plus the table's x of 20, plus 348. The
        // eight icons are 32 px apart, 3 px above each row, so only eight of the 12 rows are
        // drawn.
        if (call.numbers[0] == 100 + 20 + 348)
            stars.push_back(call);
    }
    ASSERT_EQ(stars.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stars[i].numbers[1], 100 + 40 + 32 * i - 3);
    EXPECT_FLOAT_EQ(stars[0].colours.at(0).a, 0.3f);
    // Each score's last digit ends at the right edge: eight pixels a digit.
    std::vector<double> lastDigits;
    for (const RecordedCall& call : sprites) {
        // The right edge is at 100 + 20 + 420, and the last 8 px digit starts 8 px before it.
        if (call.numbers[0] == 100 + 20 + 420 - 8)
            lastDigits.push_back(call.numbers[1]);
    }
    EXPECT_EQ(lastDigits.size(), 8u);
    for (const RecordedCall& call : sprites) {
        if (call.numbers[0] == 100 + 20 + 380) {
            const Color& c = call.colours.at(0);
            EXPECT_EQ((std::vector<float>{c.r, c.g, c.b}), (std::vector<float>{1, 1, 0.8f}));
            EXPECT_FLOAT_EQ(c.a, 0.3f);
        }
    }
    profilesFolder = saved;
}

} // namespace

namespace {

// Each word in the list builds its widget on one page. The key typed goes to the focused input,
// and the click at (20, 20) falls inside the checkbox at (10, 10), 32 by 32.
TEST_F(PassiveWidgetTest, EveryFormWordBuildsItsWidgetOnOnePageThatDrawsAndTakesInput) {
    useData({});
    auto page = build("CheckBox name=c 10 10 32 32\nInput name=i hasFocus=1 60 10 150 32\n"
                      "Slider name=s value=0.5 10 60 230 32\nLocalHighscore 10 100 400 100\n"
                      "Image src=pic/ 0 0 0 0\nPrimitive type=line x2=5\nTimer time=0 action=t");
    ASSERT_EQ(page->widgets.size(), 7u);
    for (const char* word :
         {"CheckBox", "Input", "Slider", "LocalHighscore", "Image", "Primitive", "Timer"})
        EXPECT_TRUE(isElementWord(word)) << word;
    input.type('q');
    clickAt(*page, 20, 20);
    page->draw(Color(), false);
    EXPECT_EQ(page->findWidget("name", "c")->attributes["checked"], "1");
    EXPECT_EQ(page->findWidget("name", "i")->attributes["value"], "q");
}

} // namespace
