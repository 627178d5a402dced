#include "widgets/bonus_selector.hpp"

#include "support/widget_fixture.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A list at (10, 10) 300 x 200 on a page at rest, origin (100, 100): rows of 75 with gaps of
// 11, so the first row spans screen y 110..184 and the second 196..270.
class BonusListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::vector<DatafileObject> objects;
        addPicture(objects, "GUI/BONUS/ACTIVE/", 276, 83);
        if (withInactivePicture)
            addPicture(objects, "GUI/BONUS/INACTIVE/", 276, 83);
        addPicture(objects, "gui/scrollpoint/", 16, 16);
        useData(objects);
        // A first release must not pair with the clock's start.
        clock.advance(1000);
        rebuild();
    }
    void TearDown() override {
        page.reset();
        WidgetTest::TearDown();
    }
    void rebuild() {
        page.reset();
        page = build("BonusSelector 10 10 300 200 releaseAction=picked\n");
        list = &widgetAt<widgets::BonusSelector>(*page, 0);
        // Where the list was drawn is where it reads the pointer from.
        page->draw(Color{1, 1, 1, 1}, false);
        recorder.clear();
        // The pointer rests on the page before anything is pressed.
        moveTo(row(0));
    }
    Bonus* entry(std::size_t i) { return static_cast<Bonus*>(list->elements.at(i)); }
    // A point inside row i while the list is not scrolled.
    static widgets::Point row(int i) { return {200, 140 + 86 * i}; }
    void moveTo(widgets::Point p) {
        input.x = p.x;
        input.y = p.y;
        page->logic();
    }
    void press() {
        input.buttons = 1;
        page->logic();
    }
    void release() {
        input.buttons = 0;
        page->logic();
    }
    void clickOn(int i) {
        moveTo(row(i));
        press();
        release();
    }
    int accepts() const { return int(std::count(sounds.begin(), sounds.end(), "ui::accept")); }

    bool withInactivePicture = true;
    std::unique_ptr<Gui> page;
    widgets::BonusSelector* list = nullptr;
};

TEST_F(BonusListTest, APageWordBuildsFifteenUnselectedRowsAndARefreshAddsFifteenMore) {
    EXPECT_EQ(list->elements.size(), 15u);
    for (auto* e : list->elements)
        EXPECT_EQ(e->height, 75);
    EXPECT_EQ(selectedBonus, nullptr);
    list->refresh();
    EXPECT_EQ(list->elements.size(), 30u);
}

TEST_F(BonusListTest, QuickSecondReleasesOnOneRowPlayTheAcceptSound) {
    // Milliseconds between the releases on one row, and the sounds they give.
    struct Case {
        std::vector<std::uint32_t> gaps;
        int sounds;
    } cases[] = {
        {{300}, 1},
        // The third release arms the row again instead of pairing with the second.
        {{300, 200}, 1},
        {{300, 200, 100}, 2},
        {{549}, 1},
        {{550}, 0},
        {{700}, 0},
        // Each slow release remembers its own time.
        {{700, 549}, 1},
        {{700, 700}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gaps.size() << " gaps, first " << c.gaps[0]);
        rebuild();
        sounds.clear();
        clickOn(0);
        for (std::uint32_t gap : c.gaps) {
            clock.advance(gap);
            clickOn(0);
        }
        EXPECT_EQ(accepts(), c.sounds);
        EXPECT_EQ(selectedBonus, entry(0));
        clock.advance(1000);
    }
}

TEST_F(BonusListTest, EachRowKeepsItsOwnTimeAndTheLastOneReleasedIsSelected) {
    clickOn(0);
    EXPECT_EQ(selectedBonus, entry(0));
    clock.advance(100);
    clickOn(1);
    EXPECT_EQ(accepts(), 0);
    EXPECT_EQ(selectedBonus, entry(1));
    EXPECT_EQ(list->scrollOffset, 0) << "a row shown whole does not scroll";
    EXPECT_TRUE(entry(0)->armed);
    EXPECT_TRUE(entry(1)->armed);
}

TEST_F(BonusListTest, MovingWithTheButtonHeldDisarmsTheRow) {
    // Moving during the first press: the release leaves the row as the list loses focus.
    press();
    moveTo({201, 141});
    release();
    EXPECT_FALSE(entry(0)->armed);
    clock.advance(100);
    press();
    release();
    EXPECT_EQ(accepts(), 0);

    // Moving twice during the second press leaves the row under the pointer.
    clock.advance(1000);
    clickOn(0);
    clock.advance(100);
    press();
    moveTo({202, 142});
    moveTo({203, 143});
    release();
    EXPECT_EQ(accepts(), 0);
    EXPECT_EQ(selectedBonus, entry(0));
}

TEST_F(BonusListTest, UpAndDownStepTheSelectionAndEveryKeyIsTaken) {
    input.type(0, widgets::keyDown);
    page->logic();
    EXPECT_EQ(selectedBonus, nullptr) << "with none selected the rows take no key";

    input.keys.clear();
    clickOn(0);
    input.type(0, widgets::keyUp);
    page->logic();
    EXPECT_EQ(selectedBonus, entry(0)) << "UP on the first row";
    EXPECT_TRUE(input.keys.empty());

    // The row that DOWN selects ticks next and reads the second key in the same pass; the
    // third row is shown whole once the list scrolls 47.
    input.type(0, widgets::keyDown);
    input.type(0, widgets::keyDown);
    page->logic();
    EXPECT_EQ(selectedBonus, entry(2));
    EXPECT_EQ(list->scrollOffset, 2 * 86 + 75 - 200);
    // UP selects a row that already ticked: one step a pass.
    input.type(0, widgets::keyUp);
    input.type(0, widgets::keyUp);
    page->logic();
    EXPECT_EQ(selectedBonus, entry(1));
    page->logic();
    EXPECT_EQ(selectedBonus, entry(0));
    EXPECT_EQ(list->scrollOffset, 0);
    input.type(0, widgets::keyDown);
    input.type(0, widgets::keyDown);
    page->logic();

    const int before = list->scrollOffset;
    input.type(13, widgets::keyEnter);
    page->logic();
    EXPECT_TRUE(input.keys.empty());
    EXPECT_EQ(selectedBonus, entry(2));
    EXPECT_EQ(list->scrollOffset, before);
    EXPECT_TRUE(sounds.empty());
    page->pollActions();
    EXPECT_EQ(page->actions.size(), 1u) << "only the release that selected the first row";

    Bonus* last = entry(14);
    last->select();
    EXPECT_EQ(list->scrollOffset, 14 * 86 + 75 - 200);
    input.type(0, widgets::keyDown);
    page->logic();
    EXPECT_EQ(selectedBonus, last);
    EXPECT_TRUE(input.keys.empty());
}

TEST_F(BonusListTest, AReleaseEmptiesTheKeyBuffer) {
    input.type('x');
    clickOn(0);
    EXPECT_TRUE(input.keys.empty());
}

TEST_F(BonusListTest, ARebuiltPageSelectsNone) {
    entry(3)->select();
    EXPECT_EQ(selectedBonus, entry(3));
    rebuild();
    EXPECT_EQ(selectedBonus, nullptr);
    page.reset();
    EXPECT_EQ(selectedBonus, nullptr);
}

TEST_F(BonusListTest, TheSelectedRowShowsTheActivePictureFourPixelsOut) {
    Animation active("GUI/BONUS/ACTIVE/", gameData, true);
    Animation inactive("GUI/BONUS/INACTIVE/", gameData, true);
    recorder.name(*active.get_bmp(0), "active");
    recorder.name(*inactive.get_bmp(0), "inactive");
    entry(1)->select();
    list->scrollOffset = 20;
    page->draw(Color{1, 1, 1, 1}, false);
    const std::vector<RecordedCall> sprites = recorder.callsTo("drawSprite");
    std::vector<std::string> shown;
    for (const RecordedCall& call : sprites)
        if (call.picture == "active" || call.picture == "inactive")
            shown.push_back(call.picture + " " + std::to_string(int(call.numbers[0])) + "," +
                            std::to_string(int(call.numbers[1])));
    // Rows at page y 10 - 20 and 96 - 20 and 182 - 20; the part above the box is cut by the
    // clip, not by moving the picture.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"inactive 106,86", "active 106,172", "inactive 106,258"}));
}

class BonusListWithoutAPictureTest : public BonusListTest {
protected:
    void SetUp() override {
        withInactivePicture = false;
        BonusListTest::SetUp();
    }
};

TEST_F(BonusListWithoutAPictureTest, DrawsNoRowWhenEitherPictureIsMissing) {
    Animation active("GUI/BONUS/ACTIVE/", gameData, true);
    recorder.name(*active.get_bmp(0), "active");
    entry(0)->select();
    page->draw(Color{1, 1, 1, 1}, false);
    for (const RecordedCall& call : recorder.callsTo("drawSprite"))
        EXPECT_NE(call.picture, "active") << call.describe();
    EXPECT_FALSE(recorder.callsTo("drawSprite").empty()) << "the scrollbar is still drawn";
}

} // namespace
