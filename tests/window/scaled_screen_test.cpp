// A mode larger than the design screen under each renderer: a button takes a click where the
// player sees it, and the cursor is drawn where the pointer is.
#include "core/frame_loop.hpp"
#include "core/profile.hpp"
#include "gui/gui.hpp"
#include "screens/gui_manager.hpp"
#include "support/manual_clock.hpp"
#include "support/pixel_area.hpp"
#include "support/renderer_frames.hpp"
#include "support/screen_pixels.hpp"
#include "support/scripted_input.hpp"
#include "widgets/elements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

namespace {

constexpr int modeWidth = 800;
constexpr int modeHeight = 600;

class ScaledScreenTest : public ::testing::TestWithParam<DriverKind> {
protected:
    static void SetUpTestSuite() { widgets::registerWidgetElements(); }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(20);
            menus->logic(runner);
        }
    }
    // The frame the menus draw now, as the player sees it on the mode.
    std::vector<std::uint32_t> frame() {
        menus->draw();
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels = framePixels(width, height);
        EXPECT_EQ(width, modeWidth);
        EXPECT_EQ(height, modeHeight);
        pixels.resize(std::size_t(modeWidth) * modeHeight);
        return pixels;
    }
    // Where the cursor is drawn for the pointer at (x, y), in mode pixels.
    PixelArea cursorAt(const std::vector<std::uint32_t>& withoutCursor, int x, int y) {
        input.x = x;
        input.y = y;
        return differing(withoutCursor, frame(), modeWidth, modeHeight);
    }

    // Installed before the platform object starts its threads, removed after they end.
    ManualClock clock;
    FramePlatform platform{GetParam(), QUORBEL_DATAFILE, modeWidth, modeHeight};
    ScriptedInput input;
    StateRunner runner;
    std::unique_ptr<GuiManager> menus;
};

TEST_P(ScaledScreenTest, AButtonTakesTheClickWhereItIsDrawnAndTheCursorFollowsThePointer) {
    input.width = modeWidth;
    input.height = modeHeight;
    // Off the screen: no cursor drawn, nothing under the pointer.
    input.x = -200;
    input.y = -200;
    menus = std::make_unique<GuiManager>();
    ticks(150);
    Gui* page = menus->currentPage();
    ASSERT_TRUE(page && page->name == "gui/newprofile");
    input.typeText("Pip");
    ticks(4);

    // The cursor moves with the pointer, one mode pixel for one: two places left of the page.
    const std::vector<std::uint32_t> bare = frame();
    const PixelArea first = cursorAt(bare, 10, 10);
    const PixelArea second = cursorAt(bare, 90, 80);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(second.left - first.left, 80, 1) << first << " then " << second;
    EXPECT_NEAR(second.top - first.top, 70, 1) << first << " then " << second;

    // Where the Create button is drawn: what changes when the page is drawn without it.
    input.x = -200;
    input.y = -200;
    Widget* create = page->findWidget("text", "Create");
    ASSERT_NE(create, nullptr);
    const auto at = std::find_if(page->widgets.begin(), page->widgets.end(),
                                 [&](const auto& widget) { return widget.get() == create; });
    std::unique_ptr<Widget> held = std::move(*at);
    const auto after = page->widgets.erase(at);
    const std::vector<std::uint32_t> withoutButton = frame();
    page->widgets.insert(after, std::move(held));
    const PixelArea button = differing(frame(), withoutButton, modeWidth, modeHeight);
    ASSERT_FALSE(button.empty());
    // The 180x64 button of the design screen, stretched with the rest.
    EXPECT_GT(button.right - button.left, 180) << button;

    // A press and release on its middle makes the player.
    input.x = (button.left + button.right) / 2;
    input.y = (button.top + button.bottom) / 2;
    ticks(2);
    input.buttons = 1;
    ticks(2);
    input.buttons = 0;
    ticks(150);
    EXPECT_TRUE(currentProfile && currentProfile->name == "Pip")
        << "a click at the middle of the button, " << button << ", made no player";
    page = menus->currentPage();
    EXPECT_TRUE(page && page->name == "gui/entry") << (page ? page->name : "no page");
}

INSTANTIATE_TEST_SUITE_P(Renderers, ScaledScreenTest,
                         ::testing::Values(DRIVER_OPENGL, DRIVER_SOFTWARE, DRIVER_DIRECT3D),
                         [](const auto& info) { return rendererName(info.param); });

} // namespace
