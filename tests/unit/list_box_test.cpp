/*
 * Tests widgets::ListBox layout, scrolling, hit testing, hover and clipping on a box at (10, 20),
 * 300 wide, whose 75-high entries sit 86 apart, 75 plus an 11 gap. Entry appends each event, with
 * its position relative to the entry, to a log shared with the fixture, so one comparison checks
 * both order and coordinates.
 */
#include "widgets/list_box.hpp"

#include "support/widget_fixture.hpp"

#include <string>
#include <vector>

namespace {

// An entry that writes down the events it gets, with the position in it.
class Entry : public widgets::ListBox::Element {
public:
    Entry(std::vector<std::string>& log, std::string name, int h = 75)
        : log(log), name(std::move(name)) {
        height = h;
    }
    bool onClick(int x, int y) override { return note("click", x, y); }
    bool onRelease(int x, int y) override { return note("release", x, y); }
    bool onHover(int x, int y) override { return note("hover", x, y); }
    bool onLeave() override { return note("leave", 0, 0); }
    void draw(int srcX, int srcY, int dstX, int dstY, int width, int h, const Color&) override {
        drawn.push_back({srcX, srcY, dstX, dstY, width, h});
    }
    bool note(const char* event, int x, int y) {
        log.push_back(name + " " + event + " " + std::to_string(x) + "," + std::to_string(y));
        return false;
    }

    std::vector<std::string>& log;
    std::string name;
    std::vector<std::vector<int>> drawn;
};

class ListBoxTest : public WidgetTest {
protected:
    // A box at (10, 20) 300 wide with n entries of 75.
    widgets::ListBox& box(int h, int n) {
        list = std::make_unique<widgets::ListBox>();
        list->drawRect = list->hitRect = Widget::Rect{10, 20, 300, h};
        for (int i = 0; i < n; ++i)
            list->elements.push_back(new Entry(log, "e" + std::to_string(i)));
        return *list;
    }
    // The entries are made with new and held as raw pointers, so they are deleted here before the
    // list goes.
    void TearDown() override {
        if (list)
            for (auto* e : list->elements)
                delete e;
        if (list)
            list->elements.clear();
        list.reset();
        WidgetTest::TearDown();
    }
    void pointAt(int x, int y) {
        input.x = x;
        input.y = y;
    }

    std::unique_ptr<widgets::ListBox> list;
    std::vector<std::string> log;
};

TEST_F(ListBoxTest, LaysEntriesOutWithTheirGaps) {
    widgets::ListBox& l = box(100, 2);
    // Two entries give 75 + 11 + 75 = 161, so maxScroll is 161 - 100 = 61; with no entries, or
    // content shorter than the box, it stays 0.
    EXPECT_EQ(l.contentHeight(), 161);
    EXPECT_EQ(l.maxScroll(), 61);
    l.scrollOffset = 30;
    EXPECT_EQ(l.entryTop(1), 20 + 86 - 30);
    EXPECT_EQ(box(200, 0).maxScroll(), 0);
    EXPECT_EQ(box(200, 2).maxScroll(), 0);
}

TEST_F(ListBoxTest, ArrowsScrollAThirdOnRelease) {
    widgets::ListBox& l = box(200, 10);
    // Ten entries make 849 of content; 10 inside the bottom-right corner is the down arrow, a
    // release moves 200 / 3 = 66, and two releases up stop at 0.
    pointAt(10 + 300 - 10, 20 + 200 - 10);
    l.onClick();
    EXPECT_EQ(l.scrollOffset, 0) << "a press does not scroll";
    l.onRelease();
    EXPECT_EQ(l.scrollOffset, 66);
    pointAt(10 + 300 - 10, 20);
    l.onRelease();
    l.onRelease();
    EXPECT_EQ(l.scrollOffset, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ListBoxTest, TheWheelScrollsFiftyAStepAndWaitsWhileSuspended) {
    widgets::ListBox& l = box(100, 2);
    // Wheel down raises the offset 50 a step: 3 steps ask 150, clamped to 61.
    input.wheel -= 3;
    l.onTick();
    EXPECT_EQ(l.scrollOffset, 61) << "150 clamped";
    input.wheel += 3;
    l.onTick();
    EXPECT_EQ(l.scrollOffset, 0);

    widgets::ListBox& longer = box(100, 5);
    pointAt(50, 30);
    // A release on an entry suspends the wheel; the two steps given meanwhile are kept and applied
    // on the tick after onLeave: 100, within the 319 five entries allow.
    longer.onRelease();
    input.wheel -= 2;
    longer.onTick();
    EXPECT_EQ(longer.scrollOffset, 0);
    longer.onLeave();
    longer.onTick();
    EXPECT_EQ(longer.scrollOffset, 100);
}

TEST_F(ListBoxTest, TheTrackSetsTheOffsetFromThePointer) {
    widgets::ListBox& l = box(200, 10);
    const int most = l.maxScroll();
    // 5 in from the right edge is the track, running from 32 to 157 below the top, 125 long: y 157
    // maps to maxScroll, 32 to 0, 132 to 100/125 of it.
    pointAt(10 + 300 - 5, 20 + 200 - 43);
    l.onClick();
    EXPECT_EQ(l.scrollOffset, most);
    EXPECT_TRUE(l.wheelSuspended);
    pointAt(10 + 300 - 5, 20 + 32);
    l.onClick();
    EXPECT_EQ(l.scrollOffset, 0);
    pointAt(10 + 300 - 5, 20 + 132);
    input.buttons = 1;
    l.onDrag();
    EXPECT_EQ(l.scrollOffset, most * 100 / 125);

    // A box of 75 has no length of track to divide by.
    widgets::ListBox& small = box(75, 10);
    // 75 - 75 leaves a track of no length; the click must still give offset 0.
    pointAt(10 + 300 - 5, 20 + 36);
    small.onClick();
    EXPECT_EQ(small.scrollOffset, 0);
}

TEST_F(ListBoxTest, ScrollToElementShowsItWhole) {
    widgets::ListBox& l = box(100, 5);
    l.scrollOffset = 100;
    l.scrollToElement(l.elements[0]);
    EXPECT_EQ(l.scrollOffset, 0);
    l.scrollToElement(l.elements[3]);
    // Entry 3 spans 258 to 333, so its bottom at the box's bottom needs 333 - 100 = 233; the view
    // 250 to 350 already holds it.
    EXPECT_EQ(l.scrollOffset, 3 * 86 + 75 - 100);
    l.scrollOffset = 250;
    l.scrollToElement(l.elements[3]);
    EXPECT_EQ(l.scrollOffset, 250) << "already whole in view";
    EXPECT_EQ(l.nextElement(l.elements[4]), l.elements[4]);
    EXPECT_EQ(l.previousElement(l.elements[0]), l.elements[0]);
    EXPECT_EQ(l.nextElement(l.elements[0]), l.elements[1]);
}

TEST_F(ListBoxTest, TheGapBelongsToItsEntryAndHitsEndAtTheLastEntry) {
    widgets::ListBox& l = box(300, 2);
    pointAt(50, 20 + 85);
    l.onRelease();
    pointAt(50, 20 + 86);
    l.onRelease();
    // y 85 is e0's gap and still reaches e0 at 85; y 86 is e1's top at 0; x counts from the box's
    // left edge, so 50 gives 40.
    EXPECT_EQ(log, (std::vector<std::string>{"e0 release 40,85", "e1 release 40,0"}));
    EXPECT_TRUE(l.hitTest(50, 20 + 160));
    EXPECT_FALSE(l.hitTest(50, 20 + 161));
    // The arrows and the track answer wherever the list ends.
    pointAt(10 + 300 - 10, 20 + 300 - 10);
    EXPECT_TRUE(l.hitTest(50, 20 + 290));
    widgets::ListBox& empty = box(300, 0);
    pointAt(50, 40);
    EXPECT_FALSE(empty.hitTest(50, 40));
}

TEST_F(ListBoxTest, DragHoversTheEntryUnderThePointerAndLeaveForgetsIt) {
    widgets::ListBox& l = box(300, 2);
    pointAt(50, 30);
    l.onDrag();
    pointAt(50, 120);
    l.onDrag();
    l.onLeave();
    // y 30 is 10 into e0 and y 120 is 120 - 20 - 86 = 14 into e1; e0 gets its leave before e1's
    // hover.
    EXPECT_EQ(log, (std::vector<std::string>{"e0 hover 40,10", "e0 leave 0,0", "e1 hover 40,14",
                                             "e1 leave 0,0"}));
    EXPECT_EQ(l.hovered, nullptr);
}

TEST_F(ListBoxTest, ClipsEachEntryToTheBox) {
    widgets::ListBox& l = box(100, 3);
    l.scrollOffset = 50;
    l.draw(100, 200, Color(1, 1, 1, 1));
    // Scrolled 50, the entries sit at -50, 36 and 122: e1 shows 100 - 36 = 64, and e2 is past the
    // box, so only two clips and draws happen.
    const auto clips = callsOf("setClipRect");
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].numbers, (std::vector<double>{100 + 10 - 4, 200 + 20, 270, 100}));
    auto* first = static_cast<Entry*>(l.elements[0]);
    auto* second = static_cast<Entry*>(l.elements[1]);
    ASSERT_EQ(first->drawn.size(), 1u);
    EXPECT_EQ(first->drawn[0], (std::vector<int>{0, 50, 110, 220, 268, 75}));
    ASSERT_EQ(second->drawn.size(), 1u);
    EXPECT_EQ(second->drawn[0], (std::vector<int>{0, 0, 110, 220 + 36, 268, 64}));
    EXPECT_TRUE(static_cast<Entry*>(l.elements[2])->drawn.empty());
}

TEST_F(ListBoxTest, ActiveListBoxNeverOutlivesItsList) {
    box(100, 0);
    // Building a box makes it the active one, and destroying it clears the pointer.
    EXPECT_EQ(activeListBox, list.get());
    list.reset();
    EXPECT_EQ(activeListBox, nullptr);
}

} // namespace
