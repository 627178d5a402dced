// Every page a new player reaches and moments of a level in play, drawn under the three
// renderers on the game's own datafile and compared pair by pair. A failing frame leaves its
// three pictures, and where each pair differs, in QUORBEL_DIFFERENCES_DIR/<frame>/.
#include "support/png_file.hpp"
#include "support/renderer_frames.hpp"
#include "support/screen_pixels.hpp"
#include "widgets/elements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DriverKind comparedKinds[] = {DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D};
// The size of the frames compared: the 640x480 design screen, or the mode a test sets.
int frameWidth = 640;
int frameHeight = 480;

// A pixel differs when no pixel within one pixel of it in the other picture comes within
// `alike` of its colour in every channel. The one pixel absorbs a position or a texel that
// Mesa and the others round to neighbouring pixels; `alike` absorbs Direct3D's 5 and 6 bits a
// channel through a few blended layers, and Mesa's rounding of blends and tints.
constexpr int alike = 24;
// Rounding leaves scattered pixels and thin edges: at most 0.34% of a frame (the first page's
// scaled logo), in squares of at most 2 x 2. A frame matches when no more of it differs than
// this share (a whole disc where the timer's pie shows a tenth of one is 0.8%)...
constexpr double mostDifferent = 0.005;
// ...and no square of differing pixels this wide or wider lies in it (a missing icon, a
// picture out of place, a wrong tint on anything thicker than an outline)...
constexpr int solidSide = 4;
// ...and no window this wide holds more than `mostInWindow` of them: a label left out, a
// number drawn twice or a button a few pixels out of place differ in strokes too thin for a
// square and too few for the share, but close together. Rounding along the first page's
// scaled logo puts at most 54 in one.
constexpr int windowSide = 16;
constexpr int mostInWindow = windowSide * windowSide / 4;
// ...and no group of differing pixels, each within two pixels of the next, holds more than
// this many: a line left out is too thin for the window, but long. Rounding along an outline
// breaks off within 50 pixels (the first page's scaled logo).
constexpr int mostInGroup = 80;
// A frame squeezed into a mode lower or narrower than the design screen loses whole rows or
// columns, and a thin line that OpenGL keeps the others may lose: up to 1.8% of a frame differs
// (Levels at 640x400), in squares of at most 3 x 3. A frame left unsqueezed in such a mode
// differs in 38% or more, in squares dozens of pixels wide.
constexpr double mostDifferentSqueezed = 0.03;

double shareAllowed() {
    return frameWidth < 640 || frameHeight < 480 ? mostDifferentSqueezed : mostDifferent;
}

struct PixelBox {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// What the game draws differently on purpose, left out of the comparison with the renderer.
struct Allowance {
    DriverKind kind;
    bool showsHud;
    // The one frame it applies to; every frame when null.
    const char* frameName;
    PixelBox box;
};
const Allowance allowances[] = {
    // The aim line glows under OpenGL, added to what lies below it: the others still match
    // each other there.
    {DRIVER_OPENGL, true, "aim", {316, 0, 324, 297}},
};

bool allowed(const FrameCase& frame, DriverKind a, DriverKind b, int x, int y) {
    for (const Allowance& allowance : allowances)
        if ((allowance.kind == a || allowance.kind == b) && allowance.showsHud == frame.showsHud &&
            (!allowance.frameName || frame.name == allowance.frameName) &&
            allowance.box.holds(x * 640 / frameWidth, y * 480 / frameHeight))
            return true;
    return false;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

std::size_t at(int x, int y) {
    return std::size_t(y) * std::size_t(frameWidth) + std::size_t(x);
}

// How far the pixel at (x, y) of `a` is from the nearest colour among the pixels of `b`
// within one pixel of it.
int nearestDifference(const FramePicture& a, const FramePicture& b, int x, int y) {
    const std::uint32_t p = a.pixels[at(x, y)];
    if (p == b.pixels[at(x, y)])
        return 0;
    int best = 255;
    for (int qy = std::max(0, y - 1); qy <= std::min(frameHeight - 1, y + 1); ++qy)
        for (int qx = std::max(0, x - 1); qx <= std::min(frameWidth - 1, x + 1); ++qx)
            best = std::min(best, channelDifference(p, b.pixels[at(qx, qy)]));
    return best;
}

struct Differences {
    int count = 0;
    PixelBox within{frameWidth, frameHeight, -1, -1};
    // The largest square of differing pixels: its side and bottom-right corner.
    int square = 0;
    int squareX = 0;
    int squareY = 0;
    // The most differing pixels in one window, and that window's top-left corner.
    int densest = 0;
    int densestX = 0;
    int densestY = 0;
    // The largest group of differing pixels, and one pixel of it.
    int group = 0;
    int groupX = 0;
    int groupY = 0;
    // The first picture greyed, the differing pixels red, what was left out blue.
    std::vector<std::uint32_t> marks;

    // A frame stretched over a larger mode rounds each renderer's edges to whole source pixels
    // its own way, beyond the one pixel absorbed: there the share and the square still see a
    // frame that does not fill the mode, and the local rules stay with the design size.
    bool tooMany() const {
        const bool designSize = frameWidth == 640 && frameHeight == 480;
        return count > shareAllowed() * frameWidth * frameHeight || square >= solidSide ||
               (designSize && (densest > mostInWindow || group > mostInGroup));
    }
};

// The largest group of differing pixels (`side` above 0), each linked to another at most two
// pixels away across or down.
void findLargestGroup(Differences& d, const std::vector<int>& side) {
    std::vector<bool> seen(side.size(), false);
    std::vector<std::pair<int, int>> open;
    for (int y0 = 0; y0 < frameHeight; ++y0)
        for (int x0 = 0; x0 < frameWidth; ++x0) {
            if (side[at(x0, y0)] == 0 || seen[at(x0, y0)])
                continue;
            int size = 0;
            seen[at(x0, y0)] = true;
            open.assign(1, {x0, y0});
            while (!open.empty()) {
                const std::pair<int, int> p = open.back();
                open.pop_back();
                ++size;
                for (int y = std::max(0, p.second - 2);
                     y <= std::min(frameHeight - 1, p.second + 2); ++y)
                    for (int x = std::max(0, p.first - 2);
                         x <= std::min(frameWidth - 1, p.first + 2); ++x)
                        if (side[at(x, y)] > 0 && !seen[at(x, y)]) {
                            seen[at(x, y)] = true;
                            open.emplace_back(x, y);
                        }
            }
            if (size > d.group) {
                d.group = size;
                d.groupX = x0;
                d.groupY = y0;
            }
        }
}

// The window of `d` with the most differing pixels, from a table of how many lie above and to
// the left of each corner.
void findDensestWindow(Differences& d, const std::vector<int>& side) {
    const std::size_t stride = std::size_t(frameWidth) + 1;
    std::vector<int> before(stride * (std::size_t(frameHeight) + 1), 0);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            before[std::size_t(y + 1) * stride + std::size_t(x + 1)] =
                (side[at(x, y)] > 0 ? 1 : 0) +
                before[std::size_t(y) * stride + std::size_t(x + 1)] +
                before[std::size_t(y + 1) * stride + std::size_t(x)] -
                before[std::size_t(y) * stride + std::size_t(x)];
    const auto corner = [&](int x, int y) {
        return before[std::size_t(y) * stride + std::size_t(x)];
    };
    for (int y = 0; y + windowSide <= frameHeight; ++y)
        for (int x = 0; x + windowSide <= frameWidth; ++x) {
            const int inside = corner(x + windowSide, y + windowSide) - corner(x, y + windowSide) -
                               corner(x + windowSide, y) + corner(x, y);
            if (inside > d.densest) {
                d.densest = inside;
                d.densestX = x;
                d.densestY = y;
            }
        }
}

Differences comparePictures(const FrameCase& frame, DriverKind kindA, const FramePicture& a,
                            DriverKind kindB, const FramePicture& b) {
    Differences d;
    d.marks.resize(a.pixels.size());
    // The side of the largest square of differing pixels ending at each pixel.
    std::vector<int> side(a.pixels.size(), 0);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const std::size_t i = at(x, y);
            const std::uint32_t p = a.pixels[i];
            const int grey = (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 6;
            d.marks[i] = std::uint32_t(grey) * 0x010101u;
            if (allowed(frame, kindA, kindB, x, y)) {
                d.marks[i] = 0x0000A0;
                continue;
            }
            // A pixel alike to its own place needs no search of its neighbours: most are.
            if (channelDifference(p, b.pixels[i]) <= alike ||
                std::max(nearestDifference(a, b, x, y), nearestDifference(b, a, x, y)) <= alike)
                continue;
            d.marks[i] = 0xFF0000;
            ++d.count;
            d.within = {std::min(d.within.left, x), std::min(d.within.top, y),
                        std::max(d.within.right, x), std::max(d.within.bottom, y)};
            side[i] =
                x > 0 && y > 0
                    ? 1 + std::min({side[at(x - 1, y)], side[at(x, y - 1)], side[at(x - 1, y - 1)]})
                    : 1;
            if (side[i] > d.square) {
                d.square = side[i];
                d.squareX = x;
                d.squareY = y;
            }
        }
    findDensestWindow(d, side);
    findLargestGroup(d, side);
    return d;
}

// The frame under each renderer, in the order of comparedKinds; a failure for each pair that
// differs, and the pictures kept where a person can look at them.
void expectAlike(const FrameCase& frame, const std::vector<const FramePicture*>& pictures) {
    const std::string folder = std::string(QUORBEL_DIFFERENCES_DIR) + "/" + frame.name + "/";
    std::filesystem::remove_all(folder);
    std::vector<std::pair<std::string, Differences>> failed;
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            const DriverKind kindA = comparedKinds[a];
            const DriverKind kindB = comparedKinds[b];
            Differences d = comparePictures(frame, kindA, *pictures[a], kindB, *pictures[b]);
            if (!d.tooMany())
                continue;
            const std::string pair =
                std::string(rendererName(kindB)) + "_vs_" + rendererName(kindA);
            ADD_FAILURE() << frame.name << " (" << frame.description << "): " << rendererName(kindB)
                          << " differs from " << rendererName(kindA) << " in " << std::fixed
                          << std::setprecision(2) << 100.0 * d.count / (frameWidth * frameHeight)
                          << "% of the frame (" << d.count << " pixels; " << 100.0 * shareAllowed()
                          << "% may), within x " << d.within.left << ".." << d.within.right
                          << ", y " << d.within.top << ".." << d.within.bottom
                          << "; its largest square of differences is " << d.square << " wide ("
                          << solidSide << " may not be), at x " << d.squareX - d.square + 1 << ".."
                          << d.squareX << ", y " << d.squareY - d.square + 1 << ".." << d.squareY
                          << "; its densest " << windowSide << " x " << windowSide
                          << " window holds " << d.densest << " (" << mostInWindow << " may), at x "
                          << d.densestX << ", y " << d.densestY << "; its largest group holds "
                          << d.group << " (" << mostInGroup << " may), from x " << d.groupX
                          << ", y " << d.groupY << "; see " << folder << pair << ".png";
            failed.emplace_back(pair, std::move(d));
        }
    if (failed.empty())
        return;
    std::filesystem::create_directories(folder);
    for (std::size_t k = 0; k < pictures.size(); ++k)
        savePng(folder + rendererName(comparedKinds[k]) + ".png", pictures[k]->pixels, frameWidth,
                frameHeight);
    for (const auto& [pair, d] : failed)
        savePng(folder + pair + ".png", d.marks, frameWidth, frameHeight);
    std::cout << "The pictures of " << frame.name << " under each renderer are in " << folder
              << "\n";
}

// The pages of the menus, or the moments of play: each renderer draws the whole group in one
// start of the platform object, as the review does.
class RendererComparisonTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { widgets::registerWidgetElements(); }
};

TEST_P(RendererComparisonTest, EveryRendererDrawsTheSameFrames) {
    std::vector<FrameCase> frames;
    std::vector<std::string> names;
    for (const FrameCase& frame : frameCases())
        if (frame.inMenus == GetParam()) {
            frames.push_back(frame);
            names.push_back(frame.name);
        }
    std::vector<std::vector<FramePicture>> drawn;
    for (DriverKind kind : comparedKinds) {
        drawn.push_back(drawFrames(kind, QUORBEL_DATAFILE, names));
        ASSERT_EQ(drawn.back().size(), names.size()) << rendererName(kind);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const FramePicture& picture = drawn.back()[i];
            ASSERT_EQ(picture.width, frameWidth) << rendererName(kind) << " " << names[i];
            ASSERT_EQ(picture.height, frameHeight) << rendererName(kind) << " " << names[i];
            // A frame that could not be read back comes out of one colour.
            EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), picture.pixels[0]),
                      std::ptrdiff_t(picture.pixels.size()))
                << rendererName(kind) << " drew " << names[i] << " blank";
        }
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::vector<const FramePicture*> pictures;
        for (const auto& kind : drawn)
            pictures.push_back(&kind[i]);
        expectAlike(frames[i], pictures);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, RendererComparisonTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pages" : "Play"; });

class RendererComparisonFaultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { widgets::registerWidgetElements(); }
};

// A caption in strokes two pixels wide, as a smaller font would draw it, between the score
// line and the buttons: too thin for a square, far too few pixels for the share.
FramePicture withThinCaption(FramePicture picture) {
    for (int y = 128; y < 144; ++y)
        for (int x = 330; x < 346; x += 4) {
            picture.pixels[at(x, y)] = 0xFFFFFF;
            picture.pixels[at(x + 1, y)] = 0xFFFFFF;
        }
    return picture;
}

// A line three pixels wide down the middle of the page, half seen, as the aim line would be
// where no other renderer draws it: too thin for the window.
FramePicture withThinLine(FramePicture picture) {
    for (int y = 130; y < 330; ++y)
        for (int x = 319; x < 322; ++x) {
            std::uint32_t& p = picture.pixels[at(x, y)];
            p = ((p >> 1) & 0x7F7F7Fu) + 0x7F4040u;
        }
    return picture;
}

// The comparison itself: the main menu with a label left out, a number drawn twice, a button
// 3 px out of place, or a thin caption or line added, under one renderer differs from the menu
// under either other.
TEST_F(RendererComparisonFaultTest, ASmallFaultUnderOneRendererFailsTheFrame) {
    const std::vector<FrameCase>& cases = frameCases();
    const auto menu = std::find_if(cases.begin(), cases.end(),
                                   [](const FrameCase& frame) { return frame.name == "main"; });
    ASSERT_NE(menu, cases.end());
    std::vector<std::string> names{menu->name};
    for (const FrameCase& fault : faultyFrameCases())
        names.push_back(fault.name);
    std::vector<std::vector<FramePicture>> drawn;
    for (DriverKind kind : comparedKinds) {
        drawn.push_back(drawFrames(kind, QUORBEL_DATAFILE, names));
        ASSERT_EQ(drawn.back().size(), names.size()) << rendererName(kind);
        drawn.back().push_back(withThinCaption(drawn.back()[0]));
        drawn.back().push_back(withThinLine(drawn.back()[0]));
    }
    names.push_back("main with a thin caption");
    names.push_back("main with a thin line");
    for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = 0; b < drawn.size(); ++b) {
            if (a == b)
                continue;
            EXPECT_FALSE(
                comparePictures(*menu, comparedKinds[a], drawn[a][0], comparedKinds[b], drawn[b][0])
                    .tooMany());
            for (std::size_t f = 1; f < names.size(); ++f) {
                const Differences d = comparePictures(*menu, comparedKinds[a], drawn[a][0],
                                                      comparedKinds[b], drawn[b][f]);
                EXPECT_TRUE(d.tooMany())
                    << names[f] << " under " << rendererName(comparedKinds[b])
                    << " passes for the main menu under " << rendererName(comparedKinds[a]) << ": "
                    << d.count << " pixels differ, the largest square is " << d.square
                    << " wide, the densest window holds " << d.densest << ", the largest group "
                    << d.group;
            }
        }
}

// A mode of another size than the design screen: every renderer stretches the same frame over
// all of it, also where only one side differs. A 640x400 mode squeezes the height alone; an
// 800x480 one widens the width alone, where a present that took its columns from the height
// would read on past the end of each design row.
struct ModeSize {
    int width;
    int height;
};

void PrintTo(const ModeSize& mode, std::ostream* out) {
    *out << mode.width << "x" << mode.height;
}

class RendererComparisonInAMode : public ::testing::TestWithParam<ModeSize> {
protected:
    static void SetUpTestSuite() { widgets::registerWidgetElements(); }
    void SetUp() override {
        frameWidth = GetParam().width;
        frameHeight = GetParam().height;
    }
    void TearDown() override {
        frameWidth = 640;
        frameHeight = 480;
    }
};

TEST_P(RendererComparisonInAMode, EveryRendererFillsTheMode) {
    const std::vector<std::string> names = {"newprofile", "main", "levels", "options", "play"};
    std::vector<std::vector<FramePicture>> drawn;
    for (DriverKind kind : comparedKinds) {
        drawn.push_back(drawFrames(kind, QUORBEL_DATAFILE, names, frameWidth, frameHeight));
        ASSERT_EQ(drawn.back().size(), names.size()) << rendererName(kind);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const FramePicture& picture = drawn.back()[i];
            ASSERT_EQ(picture.width, frameWidth) << rendererName(kind) << " " << names[i];
            ASSERT_EQ(picture.height, frameHeight) << rendererName(kind) << " " << names[i];
        }
    }
    const std::string size = "_" + std::to_string(frameWidth) + "x" + std::to_string(frameHeight);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto frame = std::find_if(frameCases().begin(), frameCases().end(),
                                        [&](const FrameCase& c) { return c.name == names[i]; });
        ASSERT_NE(frame, frameCases().end()) << names[i];
        FrameCase scaled = *frame;
        scaled.name += size;
        expectAlike(scaled, {&drawn[0][i], &drawn[1][i], &drawn[2][i]});
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererComparisonInAMode,
                         ::testing::Values(ModeSize{800, 600}, ModeSize{640, 400},
                                           ModeSize{800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
