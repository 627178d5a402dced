// The bitmap font and the text printer, drawn by the software renderer and read back.
#include "media/font.hpp"

#include "app/conf.hpp"
#include "core/settings.hpp"
#include "media/color.hpp"
#include "media/data_file.hpp"
#include "media/text_printer.hpp"
#include "support/log_capture.hpp"
#include "support/screen_pixels.hpp"
#include "support/test_datafile.hpp"
#include "support/window_fixture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

DatafileObject glyph(int code, int w, int h, const Rgb& c = {255, 255, 255}) {
    return pictureObject(std::to_string(code), w, h, c.r, c.g, c.b);
}

const Rgb black{0, 0, 0};
const Color white(1.0f, 1.0f, 1.0f, 1.0f);

class FontTest : public WindowFixture<> {
protected:
    // A software window whose loading screen loaded these glyphs into the default font.
    void start(std::vector<DatafileObject> glyphs) {
        useAsGameData(folder / "data.dat", {fontFolder(std::move(glyphs))});
        conf = std::make_unique<Conf>(1, DRIVER_SOFTWARE);
        conf->beginFrame();
        conf->clearFrame();
    }
    // The first x from `from` on row y whose colour is not black, or -1.
    static int firstLit(int from, int to, int y) {
        for (int x = from; x <= to; ++x)
            if (!near(screenPixel(x, y), black))
                return x;
        return -1;
    }
};

TEST_F(FontTest, MetricsComeFromTheGlyphs) {
    start({glyph(65, 8, 24), glyph(32, 6, 20)});
    const Font& font = *defaultFont();
    EXPECT_EQ(font.glyphCount(), 2);
    // The glyph with the lowest code sets the line height.
    EXPECT_EQ(font.lineHeight(), 20);
    EXPECT_EQ(font.advance('A'), 8);
    EXPECT_EQ(font.advance('B'), 0);
    EXPECT_EQ(font.textWidth("A A"), 22);
    EXPECT_EQ(font.textWidth("ABA"), 16);
    EXPECT_EQ(font.textWidth(""), 0);
    Font empty;
    EXPECT_EQ(empty.lineHeight(), 0);
    EXPECT_EQ(empty.textWidth("AAA"), 0);
}

TEST_F(FontTest, GlyphObjectsNeedANonZeroNumberAndAPicture) {
    start({});
    DataFile file(folder / "glyphs.dat");
    writeDatafile(folder / "glyphs.dat",
                  {fontFolder({glyph(65, 4, 10), pictureObject("0", 5, 10, 255, 255, 255),
                               pictureObject("A", 5, 10, 255, 255, 255), glyph(-23, 6, 10),
                               textObject("66", "not a picture"), glyph(65, 9, 10)})});
    ASSERT_TRUE(file.load());
    LogCapture log(gameLog);
    Font font;
    EXPECT_EQ(font.loadAll("fonts/font1", file), 2);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Font loader warning \"0\" skipped due to being invalid glyph number.",
                  "Font loader warning \"A\" skipped due to being invalid glyph number.",
                  "Font loader warning \"66\" skipped due to being invalid glyph number."}));
    // A later glyph of the same code replaces the earlier one.
    EXPECT_EQ(font.advance('A'), 9);
    // Bytes above 127 are the negative codes.
    EXPECT_EQ(font.advance(char(233)), 6);
    EXPECT_EQ(font.advance(char(23)), 0);
    EXPECT_EQ(font.loadNext(), 2);
    EXPECT_EQ(font.loadNext(), 2);
    file.unloadAll();
}

TEST_F(FontTest, AFolderThatIsMissingOrNoFolderGivesAnEmptyFont) {
    start({});
    DataFile file(folder / "other.dat");
    writeDatafile(folder / "other.dat", {textObject("hello", "text")});
    ASSERT_TRUE(file.load());
    for (const char* name : {"fonts/none", "hello"}) {
        LogCapture log(gameLog);
        Font font;
        font.beginLoad(name, file);
        EXPECT_EQ(font.loadNext(), 0) << name;
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"Unable to load font \"" + std::string(name) + "\"."});
    }
    file.unloadAll();
}

TEST_F(FontTest, DrawTextAlignsByTheWholeWidthAndLeavesNoGapForMissingGlyphs) {
    start({glyph(65, 7, 4)});
    const Font& font = *defaultFont();
    const struct {
        const char* text;
        int align;
        int y;
        int firstX;
        int lastX;
    } cases[] = {
        {"A", 1, 10, 97, 103},     // 7 wide centred on 100: truncated toward zero
        {"A", 2, 20, 93, 99},      // ends at 100
        {"A", 0, 30, 100, 106},    // starts at 100
        {"A", 7, 40, 100, 106},    // unknown alignments start there too
        {"A?A", 0, 50, 100, 113},  // the glyph-less byte takes no room
        {"A\nA", 0, 60, 100, 113}, // a newline byte is just a byte here
    };
    for (const auto& c : cases) {
        font.drawText(c.text, 100, c.y, white, c.align);
        EXPECT_EQ(firstLit(80, 130, c.y + 1), c.firstX) << c.text << " " << c.align;
        EXPECT_TRUE(near(screenPixel(c.lastX, c.y + 1), {255, 255, 255})) << c.text;
        EXPECT_TRUE(near(screenPixel(c.lastX + 1, c.y + 1), black)) << c.text;
    }
    conf->present();
}

TEST_F(FontTest, APrinterFollowsNewlinesAndContinuesWhereItStopped) {
    const Rgb a{255, 0, 0}, b{0, 255, 0}, c{0, 0, 255}, d{255, 255, 0};
    start({glyph('a', 8, 16, a), glyph('b', 8, 16, b), glyph('c', 8, 16, c), glyph('d', 8, 16, d)});
    TextPrinter printer(10, 10, white, 0);
    std::string text = "ab\ncd";
    printer.print(text);
    EXPECT_TRUE(near(screenPixel(10, 10), a));
    EXPECT_TRUE(near(screenPixel(18, 10), b));
    EXPECT_TRUE(near(screenPixel(10, 26), c));
    EXPECT_TRUE(near(screenPixel(18, 26), d));
    EXPECT_EQ(printer.x, 26);
    EXPECT_EQ(printer.y, 26);
    printer << "a";
    EXPECT_TRUE(near(screenPixel(26, 26), a));
    EXPECT_EQ(printer.x, 34);
    conf->present();
}

TEST_F(FontTest, APrinterMovesByLinesAndWidthsWhateverItsAlignment) {
    start({glyph('a', 8, 16), glyph('4', 5, 16), glyph('2', 6, 16)});
    const struct {
        const char* text;
        int align;
        int x, y;
    } cases[] = {
        {"a\n", 0, 50, 116},   // a final newline starts the next line
        {"\n\n", 0, 50, 132},  // two newlines alone: two lines down
        {"aa", 2, 66, 100},    // right-aligned, the cursor still moves right
        {"a\naa", 1, 66, 116}, // centred: the width of the last piece
    };
    for (const auto& c : cases) {
        TextPrinter printer(50, 100, white, c.align);
        printer << c.text;
        EXPECT_EQ(printer.x, c.x) << c.text;
        EXPECT_EQ(printer.y, c.y) << c.text;
        EXPECT_EQ(printer.lineStartX, 50);
    }
    TextPrinter number(50, 100, white, 0);
    number << 42;
    EXPECT_EQ(number.text, "42");
    EXPECT_EQ(number.x, 61);
    std::string text;
    EXPECT_TRUE(toText(text, 0, 4.5));
    EXPECT_EQ(text, "4.5");
}

} // namespace
