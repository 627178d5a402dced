#include "widgets/thumbnail.hpp"

#include "support/log_capture.hpp"
#include "support/widget_fixture.hpp"

#include <string>

namespace {

class ThumbnailTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::vector<DatafileObject> objects;
        addPicture(objects, "GUI/LEVEL/THUMBNAIL/BG/", 204, 154);
        // One red ball on cell 1: a record is the cell times 32 plus the type, in two bytes.
        objects.push_back(textObject("lv_1", std::string("v3\nindex=1\nbackground=bg/01/\n\n") +
                                                 std::string("\0&", 2)));
        // The same ball on cell 8, a ring further out.
        objects.push_back(textObject("lv_2", std::string("v3\nindex=2\nbackground=bg/01/\n\n") +
                                                 std::string("\1\6", 2)));
        useData(objects);
    }
};

TEST_F(ThumbnailTest, AMissingLevelShowsThePlaceholderAndLogsEachRefresh) {
    LogCapture log(gameLog);
    auto page = build("Thumbnail 10 20 200 150\n");
    auto& thumbnail = widgetAt<widgets::Thumbnail>(*page, 0);
    EXPECT_TRUE(log.lines().empty()) << "no name, no line";
    EXPECT_EQ(thumbnail.hitRect.h, 0);
    thumbnail.attributes["level"] = "gone";
    thumbnail.refresh();
    thumbnail.refresh();
    const std::string line =
        "Thumbnail for 'gone' appears to be invalid (possibly the file does not exist?)";
    EXPECT_EQ(log.count(line), 2);
    thumbnail.draw(0, 0, Color(1, 1, 1, 1));
    ASSERT_EQ(callsOf("drawSprite").size(), 1u) << "the frame";
    EXPECT_EQ(callsOf("drawSprite")[0].numbers[0], 8);
    bool placeholder = false;
    for (const RecordedCall& call : recorder.calls)
        if (call.primitive == "drawGradientRect" || call.primitive == "fillRect")
            placeholder = true;
    EXPECT_TRUE(placeholder);
}

// The board, as far out as its balls reach and never less than a ring, fits the 200 x 150 box
// with an eighth to spare: it spans twice its reach from the centre cell plus half a cell.
TEST_F(ThumbnailTest, ALevelIsZoomedIntoTheBoxAndHidesItsBackgroundOnRequest) {
    auto page = build("Thumbnail level=lv_2 disableBg=0 10 20 200 150\n");
    auto& thumbnail = widgetAt<widgets::Thumbnail>(*page, 0);
    const struct {
        const char* level;
        float zoom;
    } cases[] = {
        // Cell 8 lies 48 px below the centre: 2 * 48 + 16 = 112 px high; 150 / 112 / 1.125.
        {"lv_2", 25.0f / 21.0f},
        // Cell 1 lies 32 px below it, a ring: 80 px each way; 150 / 80 / 1.125.
        {"lv_1", 5.0f / 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        thumbnail.attributes["level"] = c.level;
        thumbnail.refresh();
        ASSERT_NE(thumbnail.levelImage, nullptr);
        EXPECT_FLOAT_EQ(thumbnail.zoom, c.zoom);
    }
    // Drawn at (5, 5), the box's middle is (115, 100): the board is drawn at 0.9 times the
    // zoom, its corner half a zoomed cell (26 px) up and left of the middle, and 5 px higher.
    thumbnail.draw(5, 5, Color(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(thumbnail.view.scale, 1.5f);
    EXPECT_EQ(thumbnail.view.x, 89);
    EXPECT_EQ(thumbnail.view.y, 69);
    for (const RecordedCall& call : callsOf("drawSprite"))
        EXPECT_NE(call.numbers[0], 13) << "no frame with disableBg";
}

TEST_F(ThumbnailTest, AThumbnailKeepsItsBoardAcrossLevelsButShowsOnlyTheLatest) {
    auto page = build("Thumbnail level=lv_2 10 20 200 150\nThumbnail level=lv_1 10 20 200 150\n");
    auto& fresh = widgetAt<widgets::Thumbnail>(*page, 0);
    auto& thumbnail = widgetAt<widgets::Thumbnail>(*page, 1);
    const float firstZoom = thumbnail.zoom;
    const CirclesBase* board = thumbnail.board.get();
    ASSERT_NE(board, nullptr);

    thumbnail.attributes["level"] = "gone";
    thumbnail.refresh();
    EXPECT_EQ(thumbnail.levelImage, nullptr) << "a missing level shows the placeholder";

    thumbnail.attributes["level"] = "lv_2";
    thumbnail.refresh();
    ASSERT_NE(thumbnail.levelImage, nullptr);
    EXPECT_EQ(thumbnail.board.get(), board) << "the board is made once";
    EXPECT_EQ(thumbnail.board->cells()[1].type, NO_BALL) << "nothing of the first level stays";
    EXPECT_EQ(thumbnail.board->cells()[8].type, fresh.board->cells()[8].type);
    EXPECT_FLOAT_EQ(thumbnail.zoom, fresh.zoom);
    EXPECT_NE(thumbnail.zoom, firstZoom);
}

} // namespace
