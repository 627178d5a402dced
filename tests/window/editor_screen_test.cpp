// The level editor on a mode larger than the design screen under each renderer: the pointer
// paints the cell it is seen over, the balls are drawn under it, the edges scroll, and the
// settings' prompt draws frames of its own after the editor's.
#include "game/editor.hpp"

#include "core/frame_loop.hpp"
#include "core/log_channel.hpp"
#include "media/render/recording/recording_renderer.hpp"
#include "support/current_folder.hpp"
#include "support/fake_keyboard.hpp"
#include "support/fake_screen.hpp"
#include "support/log_capture.hpp"
#include "support/manual_clock.hpp"
#include "support/pixel_area.hpp"
#include "support/renderer_frames.hpp"
#include "support/screen_pixels.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct EditorScreen {
    DriverKind kind;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const EditorScreen& s) {
    return out << rendererName(s.kind) << " " << s.width << "x" << s.height;
}

class EditorScreenTest : public ::testing::TestWithParam<EditorScreen> {
protected:
    void SetUp() override {
        input.install();
        pointerAway();
        editor = std::make_unique<Editor>();
    }
    void TearDown() override {
        editor.reset();
        setScreenSeam(nullptr);
    }

    // Where the player's pointer is, in mode pixels.
    static void pointAt(int x, int y) {
        mouse_x = x;
        mouse_y = y;
    }
    // Off the screen: the editor draws no cursor ball and moves no marker.
    void pointerAway() { pointAt(-width, -height); }
    void tick() { (void)editor->logic(runner); }
    // The frame the editor draws now, as the player sees it on the mode.
    std::vector<std::uint32_t> frame() {
        editor->draw();
        int w = 0;
        int h = 0;
        std::vector<std::uint32_t> pixels = framePixels(w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        pixels.resize(std::size_t(width) * std::size_t(height));
        return pixels;
    }
    PixelArea changedFrom(const std::vector<std::uint32_t>& before) {
        return differing(before, frame(), width, height);
    }

    const int width = GetParam().width;
    const int height = GetParam().height;
    // How far a drawn ball may sit from where it is expected, in mode pixels: the sprites'
    // clear edge and the rounding of each design pixel onto up to two of the mode's.
    const int slack = 2 * width / 640 + 1;
    // Installed before the platform object starts its threads, removed after they end.
    ManualClock clock;
    FramePlatform platform{GetParam().kind, QUORBEL_DATAFILE, width, height};
    // The pointer and buttons as Allegro holds them for the game.
    FakeScreen input{width, height};
    // The editor keeps its maps in the current folder.
    TempFolder folder;
    CurrentFolder inFolder{folder.path()};
    StateRunner runner;
    std::unique_ptr<Editor> editor;
};

TEST_P(EditorScreenTest, ThePointerPaintsTheCellItIsSeenOverAndTheBallIsDrawnUnderIt) {
    const std::vector<std::uint32_t> empty = frame();
    // A cell right of and below the middle of the board, away from the scrolling edges.
    Circle* target = editor->board->cellNear(400, 300);
    ASSERT_NE(target, nullptr);
    const int index = editor->board->indexOf(*target);
    // Where the board draws that cell: what changes when it holds a ball.
    target->setType(RED);
    const PixelArea cell = changedFrom(empty);
    target->setType(NO_BALL);
    ASSERT_FALSE(cell.empty());
    // A ball of the design screen, stretched with the rest.
    EXPECT_GT(cell.right - cell.left, 20 * width / 640) << cell;

    // The player points at the top-left of the cell's place: the ring comes onto that cell,
    // and the cursor ball is drawn from the pointer on, over the cell's place.
    editor->cursor.type = RED;
    pointAt(cell.left, cell.top);
    const std::vector<std::uint32_t> pointed = frame();
    pointerAway();
    const std::vector<std::uint32_t> ringOnly = frame();
    const PixelArea ring = differing(empty, ringOnly, width, height);
    const PixelArea cursor = differing(ringOnly, pointed, width, height);
    ASSERT_FALSE(ring.empty()) << "no ring drawn for the pointer at " << cell.left << ","
                               << cell.top;
    ASSERT_FALSE(cursor.empty()) << "no cursor ball drawn for the pointer at " << cell.left << ","
                                 << cell.top;
    EXPECT_NEAR(cursor.left, cell.left, slack) << "cursor " << cursor << ", cell " << cell;
    EXPECT_NEAR(cursor.top, cell.top, slack) << "cursor " << cursor << ", cell " << cell;
    EXPECT_NEAR(ring.left + ring.right, cell.left + cell.right, 2 * slack)
        << "ring " << ring << ", cell " << cell;
    EXPECT_NEAR(ring.top + ring.bottom, cell.top + cell.bottom, 2 * slack)
        << "ring " << ring << ", cell " << cell;

    // A click there paints that cell and no other, and the view stays.
    pointAt(cell.left, cell.top);
    mouse_b = 1;
    tick();
    mouse_b = 0;
    tick();
    EXPECT_EQ(editor->viewX, 0);
    EXPECT_EQ(editor->viewY, 0);
    for (int i = 1; i < CirclesBase::cellCount; ++i)
        EXPECT_EQ(editor->board->cells()[i].type, i == index ? RED : NO_BALL) << "cell " << i;

    // Leaving saves the map; read back, it holds the ball in that cell.
    editor.reset();
    Circles saved;
    ASSERT_TRUE(saved.loadLevelFromFile("maps/map1"));
    for (int i = 1; i < CirclesBase::cellCount; ++i)
        EXPECT_EQ(saved.cells()[i].type, i == index ? RED : NO_BALL) << "cell " << i;
}

TEST_P(EditorScreenTest, TheEdgesScrollWithinAnEighthOfTheScreenAndAPauseEndsWithThePointerMid) {
    struct Case {
        // Where the pointer is, in mode pixels.
        int x, y;
        // What one tick does to the view.
        int dx, dy;
    };
    // An eighth of the screen is 80 design pixels, inside the 100 that scroll.
    const Case cases[] = {
        {width / 2, height / 2, 0, 0},  {width / 4, height / 4, 0, 0},
        {width / 8, height / 2, -2, 0}, {width - width / 8, height / 2, 2, 0},
        {width / 2, height / 8, 0, -2}, {width / 2, height - height / 8, 0, 2},
        {width - 1, height - 1, 2, 2},  {width * 3 / 4, height * 3 / 4, 0, 0},
    };
    for (const Case& c : cases) {
        const int x = editor->viewX;
        const int y = editor->viewY;
        pointAt(c.x, c.y);
        tick();
        EXPECT_EQ(editor->viewX - x, c.dx) << "pointer at " << c.x << "," << c.y;
        EXPECT_EQ(editor->viewY - y, c.dy) << "pointer at " << c.x << "," << c.y;
    }

    // Space, pressed twice, pauses and goes on: the pointer comes to the middle of the mode,
    // and the cursor ball is drawn from there.
    for (int press = 0; press < 2; ++press) {
        key[KEY_SPACE] = 1;
        tick();
        key[KEY_SPACE] = 0;
        tick();
    }
    ASSERT_FALSE(editor->paused);
    EXPECT_EQ(input.moves, (std::vector<std::pair<int, int>>{{width / 2, height / 2}}));
    const std::vector<std::uint32_t> mid = frame();
    // With the pointer away the ring stays where it came: only the cursor ball goes.
    pointerAway();
    const PixelArea cursor = differing(frame(), mid, width, height);
    ASSERT_FALSE(cursor.empty()) << "no cursor ball drawn for the pointer mid-screen";
    EXPECT_NEAR(cursor.left, width / 2, slack) << cursor;
    EXPECT_NEAR(cursor.top, height / 2, slack) << cursor;
}

// The calls of each frame, in order; a frame begun inside another is a test failure.
std::vector<std::vector<RecordedCall>> framesOf(const std::vector<RecordedCall>& calls) {
    std::vector<std::vector<RecordedCall>> frames;
    bool open = false;
    for (const RecordedCall& call : calls) {
        if (call.primitive == "beginFrame") {
            EXPECT_FALSE(open) << "frame " << frames.size() << " begun inside frame "
                               << frames.size() - 1;
            open = true;
            frames.emplace_back();
        } else if (call.primitive == "present") {
            EXPECT_TRUE(open) << "a frame presented that was never begun";
            open = false;
        } else if (!frames.empty()) {
            frames.back().push_back(call);
        }
    }
    EXPECT_FALSE(open) << "the last frame was never presented";
    return frames;
}

// Whether any picture of the frame is drawn from inside the box, in design pixels.
bool drawsIn(const std::vector<RecordedCall>& frame, int left, int top, int right, int bottom) {
    return std::any_of(frame.begin(), frame.end(), [&](const RecordedCall& call) {
        return !call.picture.empty() && call.numbers.size() >= 2 && call.numbers[0] >= left &&
               call.numbers[0] < right && call.numbers[1] >= top && call.numbers[1] < bottom;
    });
}

TEST_P(EditorScreenTest, CtrlAndALetterPromptForTheSettingInFramesOfTheirOwn) {
    fake_keyboard::install();
    LogCapture errors(errorLog);
    // What reaches the renderer, which still draws it.
    Renderer* const drawing = currentRenderer();
    RecordingRenderer recorder(GetParam().kind, drawing);
    setCurrentRenderer(&recorder);
    struct Restore {
        Renderer* renderer;
        ~Restore() { setCurrentRenderer(renderer); }
    } restore{drawing};

    // Ctrl and O: the list of settings, then the prompt for the title, answered faster than
    // its frames: the old title erased, the new typed and Enter, all waiting by its first
    // frame, and a key after the Enter.
    key[KEY_LCONTROL] = 1;
    key[KEY_O] = 1;
    key[KEY_ENTER] = 1;
    fake_keyboard::pendingKeys.clear();
    fake_keyboard::typeOver("Hello");
    const int after = fake_keyboard::typedKey('x');
    fake_keyboard::pendingKeys.push_back(fake_keyboard::enterKey());
    fake_keyboard::pendingKeys.push_back(after);
    editor->draw();
    key[KEY_ENTER] = 0;
    key[KEY_O] = 0;
    EXPECT_EQ(editor->board->settings.title, "Hello");
    EXPECT_EQ(fake_keyboard::pendingKeys, std::deque<int>{after});
    fake_keyboard::pendingKeys.clear();
    const auto frames = framesOf(recorder.calls);
    ASSERT_GE(frames.size(), 2u);
    // The editor's own frame is shown first, its list at the top left; the prompt's are
    // drawn about the middle alone.
    EXPECT_TRUE(drawsIn(frames.front(), 0, 0, 80, 40));
    for (std::size_t k = 1; k < frames.size(); ++k) {
        SCOPED_TRACE("prompt frame " + std::to_string(k));
        EXPECT_TRUE(drawsIn(frames[k], 240, 220, 400, 300));
        EXPECT_FALSE(drawsIn(frames[k], 0, 0, 200, 200));
    }

    // Escape leaves the prompt with the setting as it was, once it is let go.
    recorder.clear();
    key[KEY_O] = 1;
    fake_keyboard::pendingKeys = {fake_keyboard::typedKey('x')};
    fake_keyboard::whenIdle.push_back([] {
        key[KEY_ESC] = 1;
        key[KEY_O] = 0;
    });
    fake_keyboard::whenIdle.push_back([] { key[KEY_ESC] = 0; });
    editor->draw();
    key[KEY_LCONTROL] = 0;
    EXPECT_EQ(editor->board->settings.title, "Hello");
    EXPECT_GE(framesOf(recorder.calls).size(), 2u);
    EXPECT_EQ(errors.raw(), "");
}

INSTANTIATE_TEST_SUITE_P(Renderers, EditorScreenTest,
                         ::testing::Values(EditorScreen{DRIVER_OPENGL, 800, 600},
                                           EditorScreen{DRIVER_SOFTWARE, 800, 600},
                                           EditorScreen{DRIVER_DIRECT3D, 800, 600},
                                           EditorScreen{DRIVER_OPENGL, 1280, 960},
                                           EditorScreen{DRIVER_SOFTWARE, 1280, 960},
                                           EditorScreen{DRIVER_DIRECT3D, 1280, 960}),
                         [](const auto& info) {
                             return std::string(rendererName(info.param.kind)) +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
