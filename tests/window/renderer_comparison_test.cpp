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
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DriverKind comparedKinds[] = {DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D};

// A pixel differs when no pixel within one pixel of it in the other picture comes within
// `alike` of its colour in every channel. The one pixel absorbs a position that Mesa and the
// others round to neighbouring pixels; `alike` absorbs Direct3D's 5 and 6 bits a channel
// through a few blended layers, and Mesa's rounding of blends and tints.
constexpr int alike = 24;
// A frame matches when no more of its pixels differ than this share of it: a pie of radius
// 32 drawn whole is 0.3% of the screen.
constexpr double mostDifferent = 0.004;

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
            allowance.box.holds(x, y))
            return true;
    return false;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// How far the pixel at (x, y) of `a` is from the nearest colour among the pixels of `b`
// within one pixel of it.
int nearestDifference(const FramePicture& a, const FramePicture& b, int x, int y) {
    const std::size_t w = std::size_t(a.width);
    const std::uint32_t p = a.pixels[std::size_t(y) * w + std::size_t(x)];
    if (p == b.pixels[std::size_t(y) * w + std::size_t(x)])
        return 0;
    int best = 255;
    for (int qy = std::max(0, y - 1); qy <= std::min(b.height - 1, y + 1); ++qy)
        for (int qx = std::max(0, x - 1); qx <= std::min(b.width - 1, x + 1); ++qx)
            best = std::min(best,
                            channelDifference(p, b.pixels[std::size_t(qy) * w + std::size_t(qx)]));
    return best;
}

struct Differences {
    int count = 0;
    PixelBox within{0, 0, -1, -1};
    // The first picture greyed, the differing pixels red.
    std::vector<std::uint32_t> marks;
};

Differences comparePictures(const FrameCase& frame, DriverKind kindA, const FramePicture& a,
                            DriverKind kindB, const FramePicture& b, int threshold) {
    Differences d;
    d.within = {a.width, a.height, -1, -1};
    d.marks.resize(a.pixels.size());
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(a.width) + std::size_t(x);
            const std::uint32_t p = a.pixels[i];
            const int grey = (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 6;
            d.marks[i] = std::uint32_t(grey) * 0x010101u;
            if (allowed(frame, kindA, kindB, x, y)) {
                d.marks[i] = 0x0000A0;
                continue;
            }
            if (std::max(nearestDifference(a, b, x, y), nearestDifference(b, a, x, y)) <= threshold)
                continue;
            d.marks[i] = 0xFF0000;
            ++d.count;
            d.within.left = std::min(d.within.left, x);
            d.within.top = std::min(d.within.top, y);
            d.within.right = std::max(d.within.right, x);
            d.within.bottom = std::max(d.within.bottom, y);
        }
    return d;
}

class RendererComparisonTest : public ::testing::TestWithParam<FrameCase> {
protected:
    static void SetUpTestSuite() { widgets::registerWidgetElements(); }
};

TEST_P(RendererComparisonTest, EveryRendererDrawsTheSameFrame) {
    const FrameCase& frame = GetParam();
    std::vector<FramePicture> pictures;
    for (DriverKind kind : comparedKinds) {
        pictures.push_back(drawFrames(kind, QUORBEL_DATAFILE, {frame.name}).front());
        ASSERT_EQ(pictures.back().width, 640) << rendererName(kind);
        ASSERT_EQ(pictures.back().height, 480) << rendererName(kind);
    }
    const std::string folder = std::string(QUORBEL_DIFFERENCES_DIR) + "/" + frame.name + "/";
    std::filesystem::remove_all(folder);
    const double limit = mostDifferent * 640 * 480;
    std::vector<std::pair<std::string, Differences>> failed;
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            const DriverKind kindA = comparedKinds[a];
            const DriverKind kindB = comparedKinds[b];
            Differences d = comparePictures(frame, kindA, pictures[a], kindB, pictures[b], alike);
            if (const char* measuring = std::getenv("QUORBEL_MEASURE_LIKENESS")) {
                (void)measuring;
                std::cout << "LIKENESS " << frame.name << " " << rendererName(kindA) << "-"
                          << rendererName(kindB);
                for (int t : {8, 12, 16, 20, 24, 32, 48, 64})
                    std::cout
                        << " " << t << ":"
                        << comparePictures(frame, kindA, pictures[a], kindB, pictures[b], t).count;
                std::cout << "\n";
            }
            if (d.count <= limit && !std::getenv("QUORBEL_MEASURE_LIKENESS"))
                continue;
            const std::string pair =
                std::string(rendererName(kindB)) + "_vs_" + rendererName(kindA);
            ADD_FAILURE() << frame.name << " (" << frame.description << "): " << rendererName(kindB)
                          << " differs from " << rendererName(kindA) << " in " << std::fixed
                          << std::setprecision(2) << 100.0 * d.count / (640.0 * 480.0)
                          << "% of the frame (" << d.count << " pixels, at most " << int(limit)
                          << " may), within x " << d.within.left << ".." << d.within.right << ", y "
                          << d.within.top << ".." << d.within.bottom << "; see " << folder << pair
                          << ".png";
            failed.emplace_back(pair, std::move(d));
        }
    if (failed.empty())
        return;
    std::filesystem::create_directories(folder);
    for (std::size_t k = 0; k < pictures.size(); ++k)
        savePng(folder + rendererName(comparedKinds[k]) + ".png", pictures[k].pixels, 640, 480);
    for (const auto& [pair, d] : failed)
        savePng(folder + pair + ".png", d.marks, 640, 480);
    std::cout << "The pictures of " << frame.name << " under each renderer are in " << folder
              << "\n";
}

INSTANTIATE_TEST_SUITE_P(Frames, RendererComparisonTest, ::testing::ValuesIn(frameCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
