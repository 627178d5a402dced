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

TEST_F(ThumbnailTest, ALevelIsZoomedIntoTheBoxAndHidesItsBackgroundOnRequest) {
    auto page = build("Thumbnail level=lv_1 disableBg=0 10 20 200 150\n");
    auto& thumbnail = widgetAt<widgets::Thumbnail>(*page, 0);
    ASSERT_NE(thumbnail.levelImage, nullptr);
    const float expected = std::min(200.0f / float(thumbnail.board->occupiedWidth()),
                                    150.0f / float(thumbnail.board->occupiedHeight())) /
                           1.125f;
    EXPECT_FLOAT_EQ(thumbnail.zoom, expected);
    thumbnail.draw(5, 5, Color(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(thumbnail.view.scale, 0.9f * expected);
    const int r = int(16 * expected);
    EXPECT_EQ(thumbnail.view.x, 15 + 100 - r);
    EXPECT_EQ(thumbnail.view.y, 25 + 75 - r - 5);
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
