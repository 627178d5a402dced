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
// picture out of place, a wrong tint on anything thicker than an outline).
constexpr int solidSide = 4;

struct PixelBox {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// What the game draws differently on purpose, left out of the comparison with the renderer.
struct Allowance {
    DriverKind kind;
    bool showsHud;
    PixelBox box;
};
// The HUD adds the timer's value as text under Direct3D.
const Allowance allowances[] = {{DRIVER_DIRECT3D, true, {563, 403, 639, 423}}};

bool allowed(const FrameCase& frame, DriverKind a, DriverKind b, int x, int y) {
    for (const Allowance& allowance : allowances)
        if ((allowance.kind == a || allowance.kind == b) && allowance.showsHud == frame.showsHud &&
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
    // The first picture greyed, the differing pixels red, what was left out blue.
    std::vector<std::uint32_t> marks;

    bool tooMany() const {
        return count > mostDifferent * frameWidth * frameHeight || square >= solidSide;
    }
};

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
            if (std::max(nearestDifference(a, b, x, y), nearestDifference(b, a, x, y)) <= alike)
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
                          << "% of the frame (" << d.count << " pixels; " << 100.0 * mostDifferent
                          << "% may), within x " << d.within.left << ".." << d.within.right
                          << ", y " << d.within.top << ".." << d.within.bottom
                          << "; its largest square of differences is " << d.square << " wide ("
                          << solidSide << " may not be), at x " << d.squareX - d.square + 1 << ".."
                          << d.squareX << ", y " << d.squareY - d.square + 1 << ".." << d.squareY
                          << "; see " << folder << pair << ".png";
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

// A mode larger than the design screen: every renderer stretches the same frame over all of it.
TEST(RendererComparisonAt800x600, EveryRendererFillsTheMode) {
    widgets::registerWidgetElements();
    struct ModeSize {
        ModeSize() {
            frameWidth = 800;
            frameHeight = 600;
        }
        ~ModeSize() {
            frameWidth = 640;
            frameHeight = 480;
        }
    } mode;
    const std::vector<std::string> names = {"newprofile", "main", "levels", "options", "play"};
    std::vector<std::vector<FramePicture>> drawn;
    for (DriverKind kind : comparedKinds) {
        drawn.push_back(drawFrames(kind, QUORBEL_DATAFILE, names, frameWidth, frameHeight));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const FramePicture& picture = drawn.back()[i];
            ASSERT_EQ(picture.width, frameWidth) << rendererName(kind) << " " << names[i];
            ASSERT_EQ(picture.height, frameHeight) << rendererName(kind) << " " << names[i];
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto frame = std::find_if(frameCases().begin(), frameCases().end(),
                                        [&](const FrameCase& c) { return c.name == names[i]; });
        ASSERT_NE(frame, frameCases().end()) << names[i];
        FrameCase scaled = *frame;
        scaled.name += "_800x600";
        expectAlike(scaled, {&drawn[0][i], &drawn[1][i], &drawn[2][i]});
    }
}

} // namespace
