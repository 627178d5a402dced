/*
 * Checks the layer's software rasteriser pixel by pixel through D3dCanvas, which draws quads into
 * a 16-bit back buffer and captures it as an Image. The small tests compare against exact colours,
 * chosen among the levels the back buffer keeps so that rounding cannot hide an error. The larger
 * tests draw the same thing two ways on twin canvases, one quad against one quad per pixel or a
 * fan against its two triangles, and require identical images. Noise makes the backgrounds and
 * pictures the same on every run, prepare puts both canvases of a pair in the same state before
 * the draw under test, and sameImage names the first pixel that differs.
 */
#include "support/d3d9_canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb red{255, 0, 0};
constexpr Rgb green{0, 255, 0};
constexpr Rgb blue{0, 0, 255};
// (128, 128, 128) as the back buffer keeps it.
constexpr Rgb grey{132, 130, 132};

// A colour the back buffer keeps exactly: channels are 5-, 6- and 5-bit levels.
std::uint32_t exactTexel(int r5, int g6, int b5, int alpha = 255) {
    // Repeats each level's top bits below it: r5 = 16 gives 128 | 4 = 132 and g6 = 32 gives 128 |
    // 2 = 130, the grey above.
    const int r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
    return D3DCOLOR_ARGB(alpha, r, g, b);
}

Rgb rgbOf(std::uint32_t argb) {
    // Alpha is dropped, since a captured pixel has none.
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

// A picture whose neighbouring texels all differ: red counts columns, green counts rows.
std::vector<std::uint32_t> countingPicture(int width, int height) {
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels.push_back(exactTexel(x % 32, y % 64, (x / 32 + y / 64) % 32));
    return texels;
}

// The same pixels every run, so a failing case draws the same again.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed(seed) {}
    std::uint32_t next() {
        // A linear congruential step; the low 8 bits, the least varied, are shifted off and 24
        // bits are left.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }
    // Opaque pixels of any colour: what the drawing lands on.
    std::vector<std::uint32_t> background(int count) {
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < count; ++i)
            pixels.push_back(0xFF000000 | next());
        return pixels;
    }
    // Texels of any alpha and colour.
    std::vector<std::uint32_t> picture(int count) {
        std::vector<std::uint32_t> texels;
        for (int i = 0; i < count; ++i) {
            // Two draws per texel, one for its alpha and one for its colour.
            const std::uint32_t alpha = next() % 256;
            texels.push_back(alpha << 24 | (next() & 0xFFFFFF));
        }
        return texels;
    }

private:
    std::uint32_t seed;
};

// A blend setup handed to prepare; what names it in the failure trace.
struct Blending {
    const char* what;
    bool enabled;
    DWORD source;
    DWORD destination;
};
// Blending is off, but the factors are still set, so nothing of an earlier case stays in the
// device.
constexpr Blending opaque{"opaque", false, D3DBLEND_ONE, D3DBLEND_ZERO};
constexpr Blending alphaBlend{"alpha", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
constexpr Blending additive{"additive", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE};
constexpr Blending addBoth{"one/one", true, D3DBLEND_ONE, D3DBLEND_ONE};

// The background over the whole canvas, then the blending, the scissor and the picture of the
// draw under test.
void prepare(D3dCanvas& canvas, const std::vector<std::uint32_t>& background,
             const Blending& blending, const RECT& clip, int pictureWidth, int pictureHeight,
             const std::vector<std::uint32_t>& picture) {
    // The background is copied texel for texel, with blending off and a white diffuse, whatever
    // blend is under test.
    canvas.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    canvas.device->SetTexture(
        0, canvas.texture(canvas.bufferWidth(), canvas.bufferHeight(), background));
    canvas.draw(
        rectangle(0, 0, float(canvas.bufferWidth()), float(canvas.bufferHeight()), 0xFFFFFFFF));
    // The state under test goes in only after the background, so neither the blend nor the scissor
    // touches it.
    canvas.device->SetRenderState(D3DRS_ALPHABLENDENABLE, blending.enabled);
    canvas.device->SetRenderState(D3DRS_SRCBLEND, blending.source);
    canvas.device->SetRenderState(D3DRS_DESTBLEND, blending.destination);
    // The pixel's alpha is the texel's times the diffuse's, so a tint's alpha fades the picture.
    canvas.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    canvas.device->SetScissorRect(&clip);
    canvas.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    // Both canvases of a pair are prepared with the same arguments, so they can differ only in how
    // the last draw is made.
    canvas.device->SetTexture(0, canvas.texture(pictureWidth, pictureHeight, picture));
}

// Pixel for pixel; names the first that differs.
::testing::AssertionResult sameImage(const Image& actual, const Image& expected) {
    // Sizes are compared first, so at() is never asked for a pixel outside either image.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            if (!(actual.at(x, y) == expected.at(x, y)))
                return ::testing::AssertionFailure() << "at " << x << ", " << y;
    return ::testing::AssertionSuccess();
}

void expectOnly(const Image& image, int left, int top, int right, int bottom, Rgb inside,
                Rgb outside) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Bounds are half-open: left and top are inside, right and bottom outside.
            const bool in = x >= left && x < right && y >= top && y < bottom;
            ASSERT_EQ(image.at(x, y), in ? inside : outside) << "at " << x << ", " << y;
        }
}

TEST(D3d9RasterTest, ATexturedQuadShowsEachTexelOnOnePixel) {
    for (bool blending : {true, false}) {
        SCOPED_TRACE(blending ? "blending" : "no blending");
        D3dCanvas canvas(12, 10);
        // countingPicture texels are all opaque, so blending on and off must give the same pixels.
        canvas.device->SetRenderState(D3DRS_ALPHABLENDENABLE, blending);
        const std::vector<std::uint32_t> texels = countingPicture(4, 4);
        canvas.device->SetTexture(0, canvas.texture(4, 4, texels));
        ASSERT_EQ(canvas.draw(rectangle(3, 2, 4, 4, 0xFFFFFFFF)), D3D_OK);
        const Image image = canvas.capture();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const bool in = x >= 3 && x < 7 && y >= 2 && y < 6;
                // Pixel (x, y) inside shows texel (x - 3, y - 2); every pixel outside keeps the
                // canvas's black.
                ASSERT_EQ(image.at(x, y), in ? rgbOf(texels[(y - 2) * 4 + x - 3]) : black)
                    << "at " << x << ", " << y;
            }
    }
}

TEST(D3d9RasterTest, APaddedPictureMapsEveryTexelOfItsPart) {
    // A 100 x 50 picture in a 128 x 64 texture, drawn with the part's texture extent.
    D3dCanvas canvas(100, 50);
    const std::vector<std::uint32_t> texels = countingPicture(128, 64);
    canvas.device->SetTexture(0, canvas.texture(128, 64, texels));
    // Texture coordinates 100/128 and 50/64 select only the picture's part of the texture, one
    // texel per pixel.
    canvas.draw(rectangle(0, 0, 100, 50, 0xFFFFFFFF, 0, 0, 100.0f / 128, 50.0f / 64));
    const Image image = canvas.capture();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.at(x, y), rgbOf(texels[y * 128 + x])) << "at " << x << ", " << y;
}

TEST(D3d9RasterTest, AQuarterTurnedQuadShowsThePictureTurnedClockwise) {
    D3dCanvas canvas(20, 20);
    const std::vector<std::uint32_t> texels = countingPicture(4, 4);
    canvas.device->SetTexture(0, canvas.texture(4, 4, texels));
    // The picture's top edge now runs down the right side.
    const D3DCOLOR c = 0xFFFFFFFF;
    // Corners (14,10), (14,14), (10,14) and (10,10) carry texture coordinates (0,0), (1,0), (1,1)
    // and (0,1), so u grows down the screen and v grows to the left.
    canvas.draw({{{14, 10, 0, 1, c, 0, 0},
                  {14, 14, 0, 1, c, 1, 0},
                  {10, 14, 0, 1, c, 1, 1},
                  {10, 10, 0, 1, c, 0, 1}}});
    const Image image = canvas.capture();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(image.at(10 + i, 10 + j), rgbOf(texels[(3 - i) * 4 + j]))
                << "at " << 10 + i << ", " << 10 + j;
    // The pixels just left of the left edge, right of the right edge and below the bottom edge
    // stay black.
    EXPECT_EQ(image.at(9, 10), black);
    EXPECT_EQ(image.at(14, 13), black);
    EXPECT_EQ(image.at(13, 14), black);
}

TEST(D3d9RasterTest, TurnedQuadsSharingEdgesNeitherOverlapNorLeaveGaps) {
    // A square of 3 x 3 turned cells, added one by one: a pixel drawn twice comes out
    // brighter, a pixel missed stays black.
    D3dCanvas canvas(64, 64);
    // Each draw adds onto what is there, so a pixel covered twice comes out brighter.
    canvas.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // The angle, centre and cell size are all off the pixel grid, so the edges cross pixels at
    // uneven places.
    const double angle = 0.52, cosine = std::cos(angle), sine = std::sin(angle);
    const double centre = 31.3, cell = 8.1;
    // Corner (i, j) of the 3 x 3 grid, turned about the centre; cells that meet take the same
    // corner from the same call, so their shared edges match exactly.
    auto corner = [&](int i, int j) {
        const double x = (i - 1.5) * cell, y = (j - 1.5) * cell;
        return d3d9::PretransformedVertex{float(centre + x * cosine - y * sine),
                                          float(centre + x * sine + y * cosine),
                                          0,
                                          1,
                                          D3DCOLOR_ARGB(64, 255, 255, 255),
                                          0,
                                          0};
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            canvas.draw({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)});
    const Image image = canvas.capture();
    // Alpha 64 white added over black gives 255 x 64 / 255 = 64, kept as the levels 66 and 65.
    const Rgb once{66, 65, 66};
    int inside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The pixel centre in the square's own frame.
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            // The larger of the pixel centre's two coordinates along the square's turned axes;
            // under 1.5 cells means inside the square.
            const double across =
                std::max(std::abs(dx * cosine + dy * sine), std::abs(-dx * sine + dy * cosine));
            const double edge = 1.5 * cell;
            // Only pixels within 0.01 of the outer edge go unchecked, as either answer is right
            // there; the inner shared edges are checked, so each pixel on them must be covered
            // exactly once.
            if (across < edge - 0.01) {
                ++inside;
                ASSERT_EQ(image.at(x, y), once) << "at " << x << ", " << y;
            } else if (across > edge + 0.01) {
                ASSERT_EQ(image.at(x, y), black) << "at " << x << ", " << y;
            }
        }
    // The square covers about 590 pixel centres (24.3 squared), so the loop cannot pass by
    // checking nothing.
    EXPECT_GT(inside, 500);
}

TEST(D3d9RasterTest, WrapRepeatsThePictureAndClampStretchesItsEdges) {
    // A 2 x 2 picture over 8 x 8 pixels with texture coordinates from -1 to 3: texel
    // column x - 2 lies under pixel column x.
    const std::vector<std::uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    struct Case {
        DWORD addressU;
        DWORD addressV;
        int (*column)(int);
        int (*row)(int);
    };
    // Wrap: texel column (x - 2) mod 2, which is x % 2 for every pixel.
    auto wrapped = [](int p) { return p % 2; };
    // Clamp: pixels 0 to 2 fall on or before the first texel and show it, pixels 3 and on show the
    // last.
    auto clamped = [](int p) { return p < 3 ? 0 : 1; };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, wrapped, wrapped},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, clamped, clamped},
        {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, wrapped, clamped},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, clamped, wrapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.addressU << ", v " << c.addressV);
        D3dCanvas canvas(8, 8);
        // The two directions are set apart, so the mixed cases show that each axis keeps its own
        // mode.
        canvas.device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.addressU);
        canvas.device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.addressV);
        canvas.device->SetTexture(0, canvas.texture(2, 2, texels));
        canvas.draw(rectangle(0, 0, 8, 8, 0xFFFFFFFF, -1, -1, 3, 3));
        const Image image = canvas.capture();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(image.at(x, y), rgbOf(texels[c.row(y) * 2 + c.column(x)]))
                    << "at " << x << ", " << y;
    }
}

TEST(D3d9RasterTest, TheTextureIsMultipliedByTheDiffuseColour) {
    struct Case {
        const char* what;
        std::uint32_t texel; // 0 for no texture
        D3DCOLOR diffuse;
        DWORD alphaOperation;
        Rgb expected;
    };
    const Case cases[] = {
        {"white texel, red tint", 0xFFFFFFFF, 0xFFFF0000, D3DTOP_MODULATE, red},
        {"green texel, no tint", 0xFF00FF00, 0xFFFFFFFF, D3DTOP_MODULATE, green},
        {"green texel, red tint", 0xFF00FF00, 0xFFFF0000, D3DTOP_MODULATE, black},
        // 132 x 128 / 255 = 66.3 and 130 x 128 / 255 = 65.3, kept as 5- and 6-bit levels.
        {"grey texel, grey tint",
         exactTexel(16, 32, 16),
         0xFF808080,
         D3DTOP_MODULATE,
         {66, 65, 66}},
        {"no texture", 0, 0xFF808080, D3DTOP_MODULATE, grey},
        // Over black: white at alpha 255 x 128 / 255 is half white.
        {"alpha times alpha", 0xFFFFFFFF, 0x80FFFFFF, D3DTOP_MODULATE, grey},
        {"texel alpha alone", 0xFFFFFFFF, 0x00FFFFFF, D3DTOP_SELECTARG1, white},
        {"diffuse alpha without texture", 0, 0x00FFFFFF, D3DTOP_SELECTARG1, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3dCanvas canvas(4, 4);
        // The alpha operation varies by case; the colour is the texel times the diffuse, or the
        // diffuse alone when no texture is bound.
        canvas.device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOperation);
        // A texel of 0 leaves no texture bound, which the untextured cases rely on.
        if (c.texel != 0)
            canvas.device->SetTexture(0, canvas.texture(1, 1, {c.texel}));
        canvas.draw(rectangle(1, 1, 2, 2, c.diffuse));
        // Only the 2 x 2 quad changes; every other pixel keeps the canvas's black.
        expectOnly(canvas.capture(), 1, 1, 3, 3, c.expected, black);
    }
}

TEST(D3d9RasterTest, EachBlendModeMixesTheColourWithTheBackBuffer) {
    struct Case {
        const char* what;
        bool enabled;
        DWORD source;
        DWORD destination;
        D3DCOLOR background;
        D3DCOLOR colour;
        Rgb expected;
    };
    // In the inverse case white weighted by (255 - 128) / 255 over black gives 127, kept as the
    // levels 123 and 125.
    const Case cases[] = {
        {"off: alpha ignored", false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFF0000,
         0x000000FF, blue},
        {"one, zero: replaces", true, D3DBLEND_ONE, D3DBLEND_ZERO, 0xFFFF0000, 0x000000FF, blue},
        {"alpha: opaque", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFF0000, 0xFF0000FF,
         blue},
        {"alpha: transparent", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFF0000,
         0x000000FF, red},
        {"alpha: half", true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF000000, 0x80FFFFFF,
         grey},
        // 255 x 64 / 255 + 255 x 191 / 255, and 0 x 64 / 255 + 255 x 191 / 255.
        {"alpha: quarter over red",
         true,
         D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA,
         0xFFFF0000,
         0x40FFFFFF,
         {255, 65, 66}},
        {"add: sums", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFFFF0000, 0xFF0000FF, {255, 0, 255}},
        {"add: saturates", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF848284, 0x80FFFFFF, white},
        {"add: weighted by alpha",
         true,
         D3DBLEND_SRCALPHA,
         D3DBLEND_ONE,
         0xFF000000,
         0x40FFFFFF,
         {66, 65, 66}},
        {"add: transparent", true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF848284, 0x00FFFFFF, grey},
        // Source times (1 - alpha), destination times alpha: half of each.
        {"inverse, source alpha",
         true,
         D3DBLEND_INVSRCALPHA,
         D3DBLEND_SRCALPHA,
         0xFF000000,
         0x80FFFFFF,
         {123, 125, 123}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3dCanvas canvas(4, 4);
        // The clear sets each case's background before the blend state goes in.
        canvas.device->Clear(0, nullptr, D3DCLEAR_TARGET, c.background, 1.0f, 0);
        canvas.device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.enabled);
        canvas.device->SetRenderState(D3DRS_SRCBLEND, c.source);
        canvas.device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        canvas.draw(rectangle(1, 1, 2, 2, c.colour));
        // Every background here is a level the back buffer keeps, so the pixels outside the quad
        // read back exactly as rgbOf gives it.
        expectOnly(canvas.capture(), 1, 1, 3, 3, c.expected, rgbOf(c.background));
    }
}

TEST(D3d9RasterTest, LongSpansBlendExactlyAsSinglePixelsDo) {
    // Long spans of a picture are filled several pixels at a time; each pixel must come out
    // as it does when drawn alone. Every alpha over a background of other colours, in spans
    // that leave a few pixels over after whole groups.
    constexpr int width = 253;
    constexpr int height = 8;
    Noise noise(7);
    // The picture is drawn from the generator before the background, and that order fixes both.
    std::vector<std::uint32_t> picture = noise.picture(width * height);
    std::vector<std::uint32_t> background = noise.background(width * height);
    // Every alpha, in order.
    for (int i = 0; i < width * height; ++i)
        picture[std::size_t(i)] =
            std::uint32_t(i % 256) << 24 | (picture[std::size_t(i)] & 0xFFFFFF);
    // Colours the back buffer keeps exactly, at alpha 0 and 255.
    background[0] = exactTexel(3, 40, 17);
    // Pixel 0 is transparent over an exact background and pixel 1 opaque over another, for the two
    // checks at the end.
    picture[0] = exactTexel(31, 0, 9, 0);
    picture[1] = exactTexel(20, 10, 5, 255);
    background[1] = exactTexel(9, 9, 9);
    // A white diffuse first, then alpha 0xB3, which scales every texel's alpha.
    for (const D3DCOLOR tint : {D3DCOLOR(0xFFFFFFFF), D3DCOLOR(0xB3FFFFFF)}) {
        SCOPED_TRACE(tint == 0xFFFFFFFF ? "untinted" : "faded");
        D3dCanvas whole(width, height);
        D3dCanvas single(width, height);
        // Both canvases get the same background and the same picture texture, with blending on.
        for (D3dCanvas* canvas : {&whole, &single}) {
            canvas->device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            canvas->device->SetTexture(0, canvas->texture(width, height, background));
            canvas->draw(rectangle(0, 0, width, height, 0xFFFFFFFF));
            canvas->device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            canvas->device->SetTexture(0, canvas->texture(width, height, picture));
        }
        // whole fills the picture as one quad; single draws each pixel as a 1 x 1 quad whose
        // texture coordinates cover only its own texel.
        whole.draw(rectangle(0, 0, width, height, tint));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                single.draw(rectangle(float(x), float(y), 1, 1, tint, float(x) / width,
                                      float(y) / height, float(x + 1) / width,
                                      float(y + 1) / height));
        const Image expected = single.capture();
        const Image actual = whole.capture();
        ASSERT_TRUE(sameImage(actual, expected));
        // Alpha 0 leaves the background; alpha 255 untinted shows the picture.
        EXPECT_EQ(actual.at(0, 0), rgbOf(background[0]));
        // Faded, even the opaque texel is blended, so it is checked only against the single-pixel
        // result.
        EXPECT_EQ(actual.at(1, 0), tint == 0xFFFFFFFF ? rgbOf(picture[1]) : expected.at(1, 0));
    }
}

TEST(D3d9RasterTest, SpritesOfEverySizeAndClipDrawAsTheirPixelsDoAlone) {
    // Sprites at their own size are filled by rows, several pixels at a time; each pixel must
    // come out as it does when drawn alone, in every blend mode and tint, at odd widths and
    // widths below a group, and cut by the scissor on either side.
    constexpr int canvasWidth = 48;
    constexpr int canvasHeight = 5;
    // 3 blends x 4 tints x 4 clips x 11 widths x 3 lefts make 1584 pairs of canvases.
    const Blending blendings[] = {opaque, alphaBlend, additive};
    // Untinted, faded, and coloured tints, the last with a low alpha too.
    const D3DCOLOR tints[] = {0xFFFFFFFF, 0xB3FFFFFF, 0xFF80C0FF, 0x5A40FF90};
    // The whole canvas, the left cut at 5, a cut through the sprite at column 20, and a narrow box
    // from 3 to 11.
    const RECT clips[] = {{0, 0, canvasWidth, canvasHeight},
                          {5, 0, canvasWidth, canvasHeight},
                          {0, 1, 20, canvasHeight},
                          {3, 0, 11, 4}};
    // Widths at and beside 8 and 16, plus 24, 33 and 47; from left 15 the widest sprites run past
    // the canvas's right edge at 48.
    const int widths[] = {1, 3, 7, 8, 9, 15, 16, 17, 24, 33, 47};
    const int lefts[] = {0, 2, 15};
    Noise noise(11);
    const std::vector<std::uint32_t> background = noise.background(canvasWidth * canvasHeight);
    for (const Blending& blending : blendings)
        for (const D3DCOLOR tint : tints)
            for (const RECT& clip : clips)
                for (const int width : widths)
                    for (const int left : lefts) {
                        SCOPED_TRACE(::testing::Message()
                                     << blending.what << ", tint " << std::hex << tint << std::dec
                                     << ", clip " << clip.left << ".." << clip.right << ", width "
                                     << width << " at " << left);
                        constexpr int height = 3;
                        // A new picture for every case; the generator runs in a fixed order, so
                        // each case repeats exactly on every run.
                        std::vector<std::uint32_t> picture = noise.picture(width * height);
                        // The first texel is made fully transparent and the last fully opaque, so
                        // every sprite holds both ends of alpha.
                        picture[0] &= 0x00FFFFFF;
                        picture[width * height - 1] |= 0xFF000000;
                        D3dCanvas whole(canvasWidth, canvasHeight);
                        D3dCanvas single(canvasWidth, canvasHeight);
                        for (D3dCanvas* canvas : {&whole, &single})
                            prepare(*canvas, background, blending, clip, width, height, picture);
                        // The sprite starts at row 1 and is 3 rows tall, leaving a row of
                        // background above and below.
                        whole.draw(rectangle(float(left), 1, float(width), height, tint));
                        for (int y = 0; y < height; ++y)
                            for (int x = 0; x < width; ++x)
                                single.draw(rectangle(float(left + x), float(1 + y), 1, 1, tint,
                                                      float(x) / width, float(y) / height,
                                                      float(x + 1) / width, float(y + 1) / height));
                        const Image expected = single.capture();
                        const Image actual = whole.capture();
                        ASSERT_TRUE(sameImage(actual, expected));
                    }
}

TEST(D3d9RasterTest, OneColourSpansBlendAsTheirPixelsDoAlone) {
    // Untextured spans of one colour (shades, plain particles) are blended several pixels at a
    // time; each pixel must come out as it does alone, at every alpha that takes a path of its
    // own, at odd widths and widths below a group, and cut by the scissor on either side.
    constexpr int canvasWidth = 48;
    constexpr int canvasHeight = 3;
    // The source factor stays as the canvas sets it; only the destination factor varies.
    const DWORD destinations[] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE};
    // Alphas 0, 1, 0x7F, 0xB3, 0xFE and 0xFF: both ends, their neighbours, and two in between.
    const D3DCOLOR colours[] = {0x00FF8040, 0x01FFFFFF, 0x7F000000,
                                0xB340C0FF, 0xFEFFFFFF, 0xFF1060E0};
    const RECT clips[] = {{0, 0, canvasWidth, canvasHeight},
                          {5, 0, canvasWidth, canvasHeight},
                          {0, 0, 20, canvasHeight},
                          {3, 0, 11, canvasHeight}};
    const int widths[] = {1, 3, 7, 8, 9, 15, 16, 17, 33};
    const int lefts[] = {0, 2, 15};
    const std::vector<std::uint32_t> background = Noise(3).background(canvasWidth * canvasHeight);
    for (const DWORD destination : destinations)
        for (const D3DCOLOR colour : colours)
            for (const RECT& clip : clips)
                for (const int width : widths)
                    for (const int left : lefts) {
                        SCOPED_TRACE(::testing::Message()
                                     << (destination == D3DBLEND_ONE ? "additive" : "alpha")
                                     << ", colour " << std::hex << colour << std::dec << ", clip "
                                     << clip.left << ".." << clip.right << ", width " << width
                                     << " at " << left);
                        D3dCanvas whole(canvasWidth, canvasHeight);
                        D3dCanvas single(canvasWidth, canvasHeight);
                        for (D3dCanvas* canvas : {&whole, &single}) {
                            canvas->device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
                            canvas->device->SetTexture(
                                0, canvas->texture(canvasWidth, canvasHeight, background));
                            canvas->draw(rectangle(0, 0, canvasWidth, canvasHeight, 0xFFFFFFFF));
                            canvas->device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
                            canvas->device->SetRenderState(D3DRS_DESTBLEND, destination);
                            canvas->device->SetScissorRect(&clip);
                            canvas->device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
                            // No texture, so the diffuse colour alone is blended.
                            canvas->device->SetTexture(0, nullptr);
                        }
                        // A single row at y 1, against one 1 x 1 quad per pixel on the other
                        // canvas.
                        whole.draw(rectangle(float(left), 1, float(width), 1, colour));
                        for (int x = 0; x < width; ++x)
                            single.draw(rectangle(float(left + x), 1, 1, 1, colour));
                        const Image expected = single.capture();
                        const Image actual = whole.capture();
                        ASSERT_TRUE(sameImage(actual, expected));
                    }
}

TEST(D3d9RasterTest, UprightQuadsDrawExactlyAsTheirTwoTrianglesDo) {
    // An upright quad is filled one span per row; every pixel must come out as its two
    // triangles give it: off-grid corners, pictures stretched, shrunk, mirrored or wrapped,
    // tints and corner colours, every blend mode, and the scissor cutting each side.
    constexpr int canvasWidth = 40;
    constexpr int canvasHeight = 12;
    const Blending blendings[] = {opaque, alphaBlend, additive, addBoth};
    const struct {
        const char* what;
        float x, y, w, h;
        float u0, v0, u1, v1;
    } shapes[] = {
        {"own size", 3, 2, 17, 5, 0, 0, 1, 1},
        {"below a group", 30, 1, 5, 9, 0, 0, 1, 1},
        {"off the grid", 2.3f, 1.6f, 20.45f, 7.7f, 0, 0, 1, 1},
        {"on centres", 4.5f, 2.5f, 9, 3, 0, 0, 1, 1},
        {"stretched", 1, 1, 33, 10, 0, 0, 1, 1},
        {"shrunk", 6, 3, 4, 2, 0, 0, 1, 1},
        {"mirrored", 5, 0, 13, 12, 1, 0, 0, 1},
        {"wrapped", 0, 0, 40, 12, -0.5f, 0.25f, 2.5f, 1.75f},
        {"past every side", -3, -2, 46, 16, 0, 0, 1, 1},
        {"running off below", 4, 1, 17, 10, 0, 0, 1, 1.6f},
        {"running off the left", 2, 2, 30, 6, -0.4f, 0, 1, 1},
    };
    const D3DCOLOR tints[] = {0xFFFFFFFF, 0xB3FFFFFF, 0x9040C0FF};
    const RECT clips[] = {{0, 0, canvasWidth, canvasHeight}, {7, 3, 29, 8}};
    Noise noise(5);
    const std::vector<std::uint32_t> background = noise.background(canvasWidth * canvasHeight);
    constexpr int pictureWidth = 17, pictureHeight = 5;
    const std::vector<std::uint32_t> picture = noise.picture(pictureWidth * pictureHeight);

    // 4 blends x 11 shapes x 3 tints x 2 clips x 2 shadings x 2 starting corners make 1056
    // comparisons.
    for (const Blending& blending : blendings)
        for (const auto& shape : shapes)
            for (const D3DCOLOR tint : tints)
                for (const RECT& clip : clips)
                    for (const bool shaded : {false, true})
                        for (const bool turnedStart : {false, true}) {
                            SCOPED_TRACE(::testing::Message()
                                         << shape.what << ", blend " << blending.what << ", tint "
                                         << std::hex << tint << std::dec << ", clip " << clip.left
                                         << ".." << clip.right << (shaded ? ", shaded" : "")
                                         << (turnedStart ? ", from the second corner" : ""));
                            // The uv corners come from the shape; u0 above u1 mirrors the picture,
                            // and coordinates outside 0 to 1 wrap or run off it.
                            Quad quad = rectangle(shape.x, shape.y, shape.w, shape.h, tint,
                                                  shape.u0, shape.v0, shape.u1, shape.v1);
                            // One corner of another colour makes the colour vary across the quad.
                            if (shaded)
                                quad[2].diffuse = 0xFF10E040;
                            // The same fan begun at another corner: its first side is plumb.
                            if (turnedStart)
                                quad = {quad[1], quad[2], quad[3], quad[0]};
                            D3dCanvas fan(canvasWidth, canvasHeight);
                            D3dCanvas triangles(canvasWidth, canvasHeight);
                            for (D3dCanvas* canvas : {&fan, &triangles})
                                prepare(*canvas, background, blending, clip, pictureWidth,
                                        pictureHeight, picture);
                            // The quad drawn as one fan, against the same corners drawn as two
                            // triangles, which serve as the reference.
                            ASSERT_EQ(fan.draw(quad), D3D_OK);
                            ASSERT_EQ(triangles.drawTriangles(quad), D3D_OK);
                            const Image expected = triangles.capture();
                            const Image actual = fan.capture();
                            ASSERT_TRUE(sameImage(actual, expected));
                        }
}

TEST(D3d9RasterTest, TurnedQuadsDrawExactlyAsTheirTwoTrianglesDo) {
    // A turned quad is filled one span per row where its triangles meet; every pixel must come
    // out as its two triangles give it: turned a little, a lot and past a half turn, sizes
    // below a group, pictures inside their texture or running off it, tints and corner
    // colours, every blend mode, corners of the wrong order (crossed), and the scissor.
    constexpr int canvasWidth = 40;
    constexpr int canvasHeight = 40;
    const Blending blendings[] = {opaque, alphaBlend, additive};
    const struct {
        const char* what;
        float cx, cy, w, h;
        float u0, v0, u1, v1;
    } shapes[] = {
        {"sprite", 19.5f, 20, 17, 13, 0, 0, 1, 1},
        {"small", 7.3f, 9.8f, 5, 3, 0, 0, 1, 1},
        {"running off the picture", 21, 19.4f, 24, 20, -0.3f, 0.1f, 1.4f, 1.2f},
        {"past every side", 20, 20, 52, 50, 0, 0, 1, 1},
    };
    // From nearly upright to past a half turn, in radians.
    const float angles[] = {0.02f, 0.3f, 1.1f, 2.7f, 4.0f};
    const D3DCOLOR tints[] = {0xFFFFFFFF, 0xB3FFFFFF, 0x9040C0FF};
    const RECT clips[] = {{0, 0, canvasWidth, canvasHeight}, {7, 5, 29, 31}};
    Noise noise(9);
    const std::vector<std::uint32_t> background = noise.background(canvasWidth * canvasHeight);
    constexpr int pictureWidth = 16, pictureHeight = 8;
    const std::vector<std::uint32_t> picture = noise.picture(pictureWidth * pictureHeight);

    // 3 blends x 4 shapes x 5 angles x 3 tints x 2 clips x 3 variants make 1080 comparisons.
    for (const Blending& blending : blendings)
        for (const auto& shape : shapes)
            for (const float angle : angles)
                for (const D3DCOLOR tint : tints)
                    for (const RECT& clip : clips)
                        for (const int variant : {0, 1, 2}) {
                            SCOPED_TRACE(::testing::Message()
                                         << shape.what << ", turned " << angle << ", blend "
                                         << blending.what << ", tint " << std::hex << tint
                                         << std::dec << ", clip " << clip.left << ".." << clip.right
                                         << (variant == 1   ? ", shaded"
                                             : variant == 2 ? ", crossed"
                                                            : ""));
                            // Built centred on the origin, so the turn below is about the shape's
                            // own centre.
                            Quad quad = rectangle(-shape.w / 2, -shape.h / 2, shape.w, shape.h,
                                                  tint, shape.u0, shape.v0, shape.u1, shape.v1);
                            // Each corner is rotated by angle and then moved to the shape's
                            // centre.
                            const float c = std::cos(angle), s = std::sin(angle);
                            for (d3d9::PretransformedVertex& v : quad) {
                                const float x = v.x, y = v.y;
                                v.x = shape.cx + x * c - y * s;
                                v.y = shape.cy + x * s + y * c;
                            }
                            if (variant == 1)
                                quad[2].diffuse = 0xFF10E040;
                            // Two corners swapped: the triangles overlap.
                            if (variant == 2)
                                std::swap(quad[1], quad[2]);
                            D3dCanvas fan(canvasWidth, canvasHeight);
                            D3dCanvas triangles(canvasWidth, canvasHeight);
                            for (D3dCanvas* canvas : {&fan, &triangles})
                                prepare(*canvas, background, blending, clip, pictureWidth,
                                        pictureHeight, picture);
                            ASSERT_EQ(fan.draw(quad), D3D_OK);
                            ASSERT_EQ(triangles.drawTriangles(quad), D3D_OK);
                            const Image expected = triangles.capture();
                            const Image actual = fan.capture();
                            ASSERT_TRUE(sameImage(actual, expected));
                        }
}

TEST(D3d9RasterTest, TheScissorRectangleLimitsDrawingWhileTheTestIsOn) {
    D3dCanvas canvas(10, 10);
    const RECT box{2, 3, 6, 7};
    // The rectangle is stored, but with the test still off it does not limit this draw.
    canvas.device->SetScissorRect(&box);
    canvas.draw(rectangle(0, 0, 10, 10, 0xFFFF0000));
    expectOnly(canvas.capture(), 0, 0, 10, 10, red, black);

    canvas.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    canvas.draw(rectangle(0, 0, 10, 10, 0xFF0000FF));
    // With the test on, only the box turns blue; the rest keeps the red.
    expectOnly(canvas.capture(), 2, 3, 6, 7, blue, red);

    // Partly off the buffer, and inside out.
    const RECT overhanging{-5, -5, 1, 1};
    // Clipped to the buffer, this box leaves only pixel (0, 0).
    canvas.device->SetScissorRect(&overhanging);
    canvas.draw(rectangle(-20, -20, 40, 40, 0xFF00FF00));
    // Right below left and bottom above top, so this box lets nothing through and (2, 3) stays
    // blue.
    const RECT insideOut{6, 6, 2, 2};
    canvas.device->SetScissorRect(&insideOut);
    canvas.draw(rectangle(0, 0, 10, 10, 0xFFFFFFFF));
    const Image image = canvas.capture();
    EXPECT_EQ(image.at(0, 0), green);
    EXPECT_EQ(image.at(1, 0), red);
    EXPECT_EQ(image.at(0, 1), red);
    EXPECT_EQ(image.at(2, 3), blue);

    // Turned off again, the last scissor no longer matters and the whole canvas turns white.
    canvas.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    canvas.draw(rectangle(0, 0, 10, 10, 0xFFFFFFFF));
    expectOnly(canvas.capture(), 0, 0, 10, 10, white, white);
}

TEST(D3d9RasterTest, ColoursAreInterpolatedAcrossEachTriangleOfTheFan) {
    D3dCanvas canvas(4, 4);
    // White at the first corner, black at the other three. The fan splits the square along
    // the diagonal from the first to the third corner, so the colour falls with the
    // larger of the two distances from the first corner.
    canvas.draw({{{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                  {4, 0, 0, 1, 0xFF000000, 0, 0},
                  {4, 4, 0, 1, 0xFF000000, 0, 0},
                  {0, 4, 0, 1, 0xFF000000, 0, 0}}});
    const Image image = canvas.capture();
    // 255 x (1 - (k + 0.5) / 4) = 223.1, 159.4, 95.6, 31.9 at the pixel centres.
    const Rgb falling[] = {{222, 223, 222}, {156, 158, 156}, {99, 97, 99}, {33, 32, 33}};
    // The expected values are the back buffer's nearest levels to those numbers: 31.9, for
    // instance, is kept as 33 and 32.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.at(x, y), falling[std::max(x, y)]) << "at " << x << ", " << y;
}

TEST(D3d9RasterTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
    // Centres on the left and top edges are in, those on the right and bottom edges out: a
    // quad from x 2.5 to 6.5 fills columns 2 to 5.
    D3dCanvas canvas(10, 8);
    // 2.5 to 6.5 across and 1.5 to 4.5 down give columns 2 to 5 and rows 1 to 3.
    canvas.draw(rectangle(2.5f, 1.5f, 4, 3, 0xFFFFFFFF));
    expectOnly(canvas.capture(), 2, 1, 6, 4, white, black);
}

TEST(D3d9RasterTest, UntexturedDrawsIgnoreTheirTextureCoordinates) {
    D3dCanvas canvas(4, 4);
    Quad quad = rectangle(0, 0, 4, 4, 0xFF0000FF);
    // With no texture bound, NaN coordinates must not reach the colour.
    for (auto& vertex : quad)
        vertex.u = vertex.v = std::nanf("");
    canvas.draw(quad);
    expectOnly(canvas.capture(), 0, 0, 4, 4, blue, blue);
}

TEST(D3d9RasterTest, DegenerateAndFarOffQuadsDrawNothingWrong) {
    D3dCanvas canvas(8, 8);
    // Zero width, zero height, far off, and a NaN position: these must come back without
    // disturbing the device.
    canvas.draw(rectangle(2, 2, 0, 4, 0xFFFFFFFF));
    canvas.draw(rectangle(2, 2, 4, 0, 0xFFFFFFFF));
    canvas.draw(rectangle(1e30f, 0, 4, 4, 0xFFFFFFFF));
    canvas.draw(rectangle(std::nanf(""), 0, 4, 4, 0xFFFFFFFF));
    // Two billion pixels wide and past every side, this quad must still cover all 64 pixels, and
    // it paints over whatever the earlier draws left.
    canvas.draw(rectangle(-1e9f, -1e9f, 2e9f, 2e9f, 0xFFFF0000));
    expectOnly(canvas.capture(), 0, 0, 8, 8, red, red);
}

} // namespace
