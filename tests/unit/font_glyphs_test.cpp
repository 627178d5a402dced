// The rules the game's font must follow, checked on the built datafile.
#include "build_settings.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>

namespace {

// The fixture loads the built datafile with the build's password and maps each glyph in
// "fonts/font1" from its decimal name to its bitmap, so the tests can look glyphs up by character
// code.
class FontGlyphsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SYSTEM_NONE starts Allegro without a display or input drivers, which is enough to load
        // datafiles and read bitmap pixels.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        // With no colour conversion the glyphs keep the depth they were stored at, so the 32-bit
        // check below sees the datafile itself.
        set_color_conversion(COLORCONV_NONE);
        packfile_password(buildSettings::datafilePassword);
        datafile = load_datafile(QUORBEL_DATAFILE);
        // The password is cleared right after the load so no later packfile read in the process is
        // decrypted with it.
        packfile_password(nullptr);
        ASSERT_NE(datafile, nullptr);
        const DATAFILE* folder = find_datafile_object(datafile, "fonts/font1");
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->type, DAT_FILE);
        // The folder's children form an array closed by a DAT_END entry, and every child has to be
        // a bitmap.
        for (auto* glyph = static_cast<const DATAFILE*>(folder->dat); glyph->type != DAT_END;
             ++glyph) {
            ASSERT_EQ(glyph->type, DAT_BITMAP);
            // atoi gives 0 for a name that is not a number, and a repeated code keeps only the
            // last glyph with it.
            const int code = std::atoi(get_datafile_property(glyph, DAT_NAME));
            glyphs[code] = static_cast<BITMAP*>(glyph->dat);
        }
    }
    void TearDown() override {
        // TearDown still runs when an ASSERT in SetUp stopped it before the load, so the datafile
        // can be null here.
        if (datafile)
            unload_datafile(datafile);
    }

    DATAFILE* datafile = nullptr;
    std::map<int, BITMAP*> glyphs;
};

TEST_F(FontGlyphsTest, EveryGlyphIsOneHeightOfAtMostEighteenPixels) {
    ASSERT_FALSE(glyphs.empty());
    // The glyph with the lowest code sets the reference height that every other glyph must match.
    const int height = glyphs.begin()->second->h;
    EXPECT_LE(height, 18);
    for (const auto& [code, picture] : glyphs) {
        EXPECT_EQ(picture->h, height) << "glyph " << code;
        EXPECT_EQ(bitmap_color_depth(picture), 32) << "glyph " << code;
        EXPECT_GT(picture->w, 0) << "glyph " << code;
    }
}

TEST_F(FontGlyphsTest, TheScoreDigitsAreAllAsWideAsTheZero) {
    ASSERT_TRUE(glyphs.count(10));
    for (int code = 10; code <= 19; ++code) {
        ASSERT_TRUE(glyphs.count(code)) << "digit glyph " << code;
        EXPECT_EQ(glyphs[code]->w, glyphs[10]->w) << "digit glyph " << code;
    }
}

TEST_F(FontGlyphsTest, LettersAreWhiteWithADarkOutline) {
    // The letter and digit glyphs are checked alongside codes 10 and 19, the ends of the score
    // digits; at() throws if one is missing.
    for (int code : {int('A'), int('g'), int('0'), 10, 19}) {
        const BITMAP* picture = glyphs.at(code);
        bool white = false;
        bool dark = false;
        for (int y = 0; y < picture->h; ++y) {
            for (int x = 0; x < picture->w; ++x) {
                const int pixel = _getpixel32(const_cast<BITMAP*>(picture), x, y);
                // Only fully opaque pixels count, so partly transparent edge pixels are counted as
                // neither ink nor outline.
                if (geta32(pixel) < 255)
                    continue;
                white |= getr32(pixel) == 255 && getg32(pixel) == 255 && getb32(pixel) == 255;
                dark |= getr32(pixel) < 80 && getg32(pixel) < 80 && getb32(pixel) < 80;
            }
        }
        EXPECT_TRUE(white) << "glyph " << code << " has no white ink";
        EXPECT_TRUE(dark) << "glyph " << code << " has no dark outline";
    }
}

} // namespace
