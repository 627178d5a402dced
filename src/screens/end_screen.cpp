/*
 * Shows the screen after the last level of a set until a key waits or the player asks to quit. run
 * starts the waving title and the music, then each pass draws a frame, puts the title over it and
 * presents the result. drawFrame turns its one frame counter into everything it shows: the
 * gradient's corner colours, which entry of lines is up, and where that text sits. The constructor
 * fills lines with fixed credits, the player's totals and the announcement it is given. Empty
 * entries show as pauses between lines.
 */
#include "screens/end_screen.hpp"

#include "core/circle_constants.hpp"
#include "core/profile.hpp"
#include "core/quit_request.hpp"
#include "core/input.hpp"
#include "media/draw.hpp"
#include "media/font.hpp"
#include "media/render/renderer.hpp"
#include "media/sound.hpp"
#include "media/text_printer.hpp"
#include "media/transition.hpp"
#include "platform/clock.hpp"

#include <cmath>
#include <sstream>

namespace {

// One full turn of the gradient's colours every 510 frames.
const double colourStep = 0.012319971190548208;
// A quarter turn of the line's path over 640 frames.
const double pathStep = 0.006135923151542565;

const Color untinted{1.0f, 1.0f, 1.0f, 1.0f};

// A null player gives an empty line, so the list keeps the same length and order.
std::string totalsOf(const Profile* player) {
    if (!player)
        return std::string();
    std::ostringstream text;
    text << "  " << player->name << "\n"
         << player->totalScore() << " points\n"
         << player->totalStars() << " stars";
    return text.str();
}

} // namespace

// Difficulty 1 or 2 gets an announcement. Any value up to 2 is raised by one, so 0 or less is
// raised with empty text. Values above 2 stay as they are.
std::string raiseDifficulty(Profile& player) {
    if (player.difficulty > 2)
        return std::string();
    std::string announcement;
    if (player.difficulty == 1)
        announcement = "Now you can play medium!";
    else if (player.difficulty == 2)
        announcement = "Now you can play hard!";
    ++player.difficulty;
    return announcement;
}

EndScreen::EndScreen(const std::string& announcement, const Profile* player)
    : lines{"Thanks for playing!",
            "The Quorbel team\n  levels, code and rules",
            "The Quorbel artists\n  pictures and music",
            "",
            totalsOf(player),
            announcement,
            ""} {}

Color EndScreen::backgroundColour(int k, int n) {
    // Each corner runs 75 frames ahead of the one before, so the three phases differ and the
    // gradient drifts.
    const float s = float(std::sin(double(n + 75 * k) * colourStep));
    return Color(s + 0.2f, s + 0.5f, 1.0f, 1.0f);
}

EndScreen::Point EndScreen::linePosition(int m) {
    const float u = float(std::sin(double(m) * pathStep / 2.5f));
    const double a = pi * double(u);
    // x and y share one cosine, so the text moves along a straight line through the origin. At m =
    // 0 it starts at (500, 480).
    return Point{int(500.0 * std::cos(a)), int(480.0 * std::cos(a))};
}

void EndScreen::drawFrame() {
    const int n = frame++;
    beginFrame();
    const Color c0 = backgroundColour(0, n);
    const Color c1 = backgroundColour(1, n);
    const Color c2 = backgroundColour(2, n);
    drawGradientRect(0, 0, 640, 480, c0, c1, c2, c1);

    // With line at -1, frame 0 moves it to 0. After that it moves on every 255 frames and wraps to
    // 0 after the last of the seven lines.
    const int m = n % lineFrames;
    if (m == 0 && ++line >= int(lines.size()))
        line = 0;
    // Without a font the background and the counters still advance, but no text is drawn.
    if (defaultFont()) {
        const Point at = linePosition(m);
        std::string text = lines[std::size_t(line)];
        TextPrinter(at.x, at.y, untinted, 0).print(text);
    }
}

void EndScreen::run() {
    transition::WaveyLetters title("GAME OVER", 260, 235, defaultFont());
    title.start();
    ScreenSeam& input = screenSeam();
    input.clearKeys();
    (void)playMusic("level_complete", 1.0f);
    while (!input.keyPressed() && !quitRequested()) {
        drawFrame();
        // The title is drawn after drawFrame so that it lies over the gradient and the line.
        title.draw(untinted);
        presentFrame();
        platform::rest(20);
    }
    (void)playMusic("main_menu", 1.0f);
}
