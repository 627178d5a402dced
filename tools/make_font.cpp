// Renders the game's bitmap font from a TrueType font: one TGA picture per character, white
// with a 1-pixel dark outline, every picture one height. A picture's width is the character's
// advance in the game: the font's own advance, unhinted, so letters keep their natural spacing;
// a picture widens only where the ink and its outline would not fit.
//
// Usage: make_font FONT_FILE FOLDER_NAME OUTPUT_FOLDER MAX_HEIGHT
//
// Writes OUTPUT_FOLDER/<code>.tga for the codes 32 to 126, and 10 to 19 for the score digits
// (bolder, all of one width), and OUTPUT_FOLDER/manifest naming them FOLDER_NAME/<code>.
// The largest pixel size whose pictures fit MAX_HEIGHT is chosen.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int firstDigitCode = 10;
// How much the score digits are thickened, in 26.6 pixels: a pixel.
constexpr FT_Pos boldStrength = 64;
constexpr std::uint8_t outlineColour[3] = {48, 32, 24};

struct Glyph {
    int code = 0;
    int advance = 0; // pixels
    int left = 0;    // ink offset from the pen position
    int top = 0;     // ink rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// FreeType's handles, let go of on every way out; the face goes before its library.
struct LibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryRelease>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceRelease>;

Glyph renderGlyph(FT_Face face, int code, char character, bool bold) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(character)));
    // Light hinting fits the strokes to rows only; full hinting widens small bold letters.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        throw Fail("the font has no glyph for code " + std::to_string(int(character)));
    FT_GlyphSlot slot = face->glyph;
    if (bold) {
        // A chunkier figure for the score counters: thicker strokes by a pixel.
        FT_Outline_EmboldenXY(&slot->outline, boldStrength, boldStrength);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        throw Fail("cannot render code " + std::to_string(code));
    Glyph glyph;
    glyph.code = code;
    glyph.advance = int((slot->linearHoriAdvance + 32768) >> 16);
    if (bold)
        glyph.advance += int(boldStrength >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int(slot->bitmap.width);
    glyph.rows = int(slot->bitmap.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
        glyph.coverage.insert(glyph.coverage.end(), row, row + glyph.width);
    }
    return glyph;
}

std::vector<Glyph> renderAll(FT_Face face) {
    std::vector<Glyph> glyphs;
    for (int code = 32; code <= 126; ++code)
        glyphs.push_back(renderGlyph(face, code, char(code), false));
    for (int digit = 0; digit <= 9; ++digit)
        glyphs.push_back(renderGlyph(face, firstDigitCode + digit, char('0' + digit), true));
    return glyphs;
}

// Rows above and below the baseline that every glyph fits in, outline included.
void verticalExtent(const std::vector<Glyph>& glyphs, int& ascent, int& descent) {
    ascent = 0;
    descent = 0;
    for (const Glyph& glyph : glyphs) {
        if (glyph.rows == 0)
            continue;
        ascent = std::max(ascent, glyph.top + 1);
        descent = std::max(descent, glyph.rows - glyph.top + 1);
    }
}

void writeTga(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::uint8_t header[18] = {0,
                                     0,
                                     2,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     std::uint8_t(width & 0xFF),
                                     std::uint8_t(width >> 8),
                                     std::uint8_t(height & 0xFF),
                                     std::uint8_t(height >> 8),
                                     32,
                                     0x28}; // top row first, 8 alpha bits
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgba[std::size_t(y * width + x) * 4];
            // Fully transparent pixels hold the mask colour, as the game's readers expect.
            const std::uint8_t bgra[4] = {p[3] ? p[2] : std::uint8_t(255),
                                          p[3] ? p[1] : std::uint8_t(0),
                                          p[3] ? p[0] : std::uint8_t(255), p[3]};
            out.write(reinterpret_cast<const char*>(bgra), 4);
        }
    }
    if (!out)
        throw Fail("cannot write " + path);
}

// Places the glyph's ink with its pen at penX on the baseline, then paints white over a dark
// outline one pixel wide.
std::vector<std::uint8_t> paint(const Glyph& glyph, int width, int height, int penX, int baseline) {
    std::vector<int> cover(std::size_t(width * height), 0);
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
            cover[std::size_t((baseline - glyph.top + y) * width + penX + glyph.left + x)] =
                glyph.coverage[std::size_t(y * glyph.width + x)];
    std::vector<std::uint8_t> rgba(std::size_t(width * height) * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int outline = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                        outline = std::max(outline, cover[std::size_t((y + dy) * width + x + dx)]);
            const double fill = cover[std::size_t(y * width + x)] / 255.0;
            const double under = outline / 255.0 * (1.0 - fill);
            const double alpha = fill + under;
            std::uint8_t* p = &rgba[std::size_t(y * width + x) * 4];
            if (alpha <= 0.0)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t((255.0 * fill + outlineColour[c] * under) / alpha + 0.5);
            p[3] = std::uint8_t(alpha * 255.0 + 0.5);
        }
    }
    return rgba;
}

// Pen position and picture width that keep the glyph's ink and outline inside the picture.
void horizontalBox(const Glyph& glyph, int& penX, int& width) {
    penX = 0;
    // Outlined letters look spaced out at their font advance: a column less, where the ink and
    // its outline still fit, reads as normal spacing.
    width = std::max(glyph.advance - 1, 1);
    if (glyph.width > 0) {
        penX = std::max(penX, 1 - glyph.left);
        width = std::max(width, penX + glyph.left + glyph.width + 1);
    }
}

int run(int argc, char** argv) {
    if (argc != 5)
        throw Fail("usage: make_font FONT_FILE FOLDER_NAME OUTPUT_FOLDER MAX_HEIGHT");
    const std::string fontFile = argv[1], folder = argv[2], output = argv[3];
    const int maxHeight = std::stoi(argv[4]);

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        throw Fail("cannot start FreeType");
    const LibraryHandle library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFile.c_str(), 0, &rawFace) != 0)
        throw Fail("cannot read the font " + fontFile);
    const FaceHandle face(rawFace);

    std::vector<Glyph> glyphs;
    int ascent = 0, descent = 0;
    for (int pixels = 4 * maxHeight; pixels > 0; --pixels) {
        FT_Set_Pixel_Sizes(face.get(), 0, FT_UInt(pixels));
        glyphs = renderAll(face.get());
        verticalExtent(glyphs, ascent, descent);
        if (ascent + descent <= maxHeight)
            break;
    }
    const int height = ascent + descent;
    if (height > maxHeight || height == 0)
        throw Fail("no size of the font fits " + std::to_string(maxHeight) + " pixels");

    int digitWidth = 0;
    for (const Glyph& glyph : glyphs) {
        int penX, width;
        horizontalBox(glyph, penX, width);
        if (glyph.code < 32)
            digitWidth = std::max(digitWidth, width);
    }

    std::string manifest;
    for (const Glyph& glyph : glyphs) {
        int penX, width;
        horizontalBox(glyph, penX, width);
        if (glyph.code < 32) {
            // Score digits share one width so a counter does not jitter as it changes.
            penX += (digitWidth - width) / 2;
            width = digitWidth;
        }
        const std::string file = std::to_string(glyph.code) + ".tga";
        writeTga(output + "/" + file, width, height, paint(glyph, width, height, penX, ascent));
        manifest += folder + "/" + std::to_string(glyph.code) + " BMP " + file + "\n";
    }
    std::ofstream list(output + "/manifest", std::ios::binary | std::ios::trunc);
    list << manifest;
    if (!list)
        throw Fail("cannot write " + output + "/manifest");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_font: %s\n", error.what());
        return 1;
    }
}
