// The end of a level set: the difficulty raise, the lines passing over the gradient, and the
// key that ends the screen and then reaches the menus.
#include "screens/end_screen.hpp"

#include "core/profile.hpp"
#include "core/quit_request.hpp"
#include "support/log_capture.hpp"
#include "support/menu_fixture.hpp"

#include <functional>
#include <string>
#include <vector>

namespace {

// Polled once per frame of the end screen: runs the test's step, and asks to quit on its
// own after many frames so a screen that never ends fails instead of hanging.
class FramePoll : public QuitSource {
public:
    // Registers itself as the quit source on construction, and the destructor undoes it, so the
    // end screen polls this object only while it is in scope.
    explicit FramePoll(std::function<void(int)> step) : step(std::move(step)) {
        setQuitSource(this);
    }
    ~FramePoll() override { setQuitSource(nullptr); }
    // The step gets the count before the increment, so frames are numbered from 0; the 5001st call
    // is the first to return true, since polls then becomes 5001.
    bool clicked() override {
        step(polls);
        return ++polls > 5000;
    }
    std::function<void(int)> step;
    int polls = 0;
};

using EndScreenTest = ActionTest;

TEST_F(EndScreenTest, TheRaiseStopsAtHard) {
    struct Case {
        int before;
        int after;
        const char* announcement;
    };
    // Each case raises the difficulty by one up to 3: only the raises to 2 and 3 announce
    // anything, and 3 or more stays as it was.
    for (const Case& c : {Case{0, 1, ""}, Case{1, 2, "Now you can play medium!"},
                          Case{2, 3, "Now you can play hard!"}, Case{3, 3, ""}, Case{7, 7, ""}}) {
        SCOPED_TRACE(c.before);
        Profile player;
        player.difficulty = c.before;
        EXPECT_EQ(raiseDifficulty(player), c.announcement);
        EXPECT_EQ(player.difficulty, c.after);
    }
}

TEST_F(EndScreenTest, LinesPassDiagonallyOneAfterAnother) {
    struct Place {
        int m;
        int x;
        int y;
    };
    // The position moves down and left as m grows: m 0 is at (500, 480), and m 254 is past the
    // top-left corner at (-130, -124).
    for (const Place p : {Place{0, 500, 480}, Place{128, 282, 271}, Place{254, -130, -124}}) {
        SCOPED_TRACE(p.m);
        const EndScreen::Point at = EndScreen::linePosition(p.m);
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
    }

    Profile player;
    player.name = "anna";
    player.setStars(3, 1);
    player.setHighscore(1, 1234);
    EndScreen screen("Now you can play hard!", &player);
    ASSERT_EQ(screen.lines.size(), 7u);
    EXPECT_EQ(screen.lines[0], "Thanks for playing!");
    for (int credit : {1, 2}) {
        const std::string& line = screen.lines[std::size_t(credit)];
        EXPECT_NE(line.find("\n  "), std::string::npos) << "a name, then an indented nickname";
    }
    // The fourth line is the player's indented name, score and stars, and the fifth is the
    // announcement passed in; with no player the fourth line is empty.
    EXPECT_EQ(screen.lines[4], "  anna\n1234 points\n3 stars");
    EXPECT_EQ(screen.lines[5], "Now you can play hard!");
    EXPECT_EQ(EndScreen("", nullptr).lines[4], "");

    std::vector<int> shown;
    for (int n = 0; n <= 1785; ++n) {
        screen.drawFrame();
        shown.push_back(screen.line);
    }
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[254], 0);
    EXPECT_EQ(shown[255], 1);
    EXPECT_EQ(shown[1784], 6);
    EXPECT_EQ(shown[1785], 0);
}

TEST_F(EndScreenTest, TheGradientTurnsWithTwoCornersAlike) {
    const Color first = EndScreen::backgroundColour(0, 0);
    EXPECT_FLOAT_EQ(first.r, 0.2f);
    EXPECT_FLOAT_EQ(first.g, 0.5f);
    EXPECT_FLOAT_EQ(first.b, 1.0f);
    EXPECT_FLOAT_EQ(first.a, 1.0f);
    // The second argument steps the turn, and 510 of its steps bring the red back to its value at
    // 0.
    EXPECT_FLOAT_EQ(EndScreen::backgroundColour(0, 510).r, 0.2f) << "a full turn";

    EndScreen screen("", nullptr);
    for (int n = 0; n < 3; ++n)
        screen.drawFrame();
    // Each drawFrame draws one gradient over the whole 640 by 480 screen.
    const std::vector<RecordedCall> gradients = recorder.callsTo("drawGradientRect");
    ASSERT_EQ(gradients.size(), 3u);
    for (const RecordedCall& call : gradients) {
        EXPECT_EQ(call.numbers, (std::vector<double>{0, 0, 640, 480}));
        ASSERT_EQ(call.colours.size(), 4u);
        EXPECT_EQ(call.colours[1].r, call.colours[3].r);
        EXPECT_EQ(call.colours[1].g, call.colours[3].g);
    }
    // Frame 2 takes corner 0's colour at (0, 2) and corner 2's at (2, 2).
    EXPECT_FLOAT_EQ(gradients[2].colours[0].r, EndScreen::backgroundColour(0, 2).r);
    EXPECT_FLOAT_EQ(gradients[2].colours[2].r, EndScreen::backgroundColour(2, 2).r);
}

TEST_F(EndScreenTest, OnlyAKeyDuringTheScreenEndsItAndStaysForTheMenus) {
    input.type('a');
    // The 'a' is already queued before run, and the 'b' arrives on frame 3. The screen ends after
    // that fourth poll, and the test expects only 'b' to remain, as the key passed on to the
    // menus.
    FramePoll poll([this](int frame) {
        if (frame == 3)
            input.type('b');
    });
    EndScreen("", nullptr).run();
    EXPECT_EQ(poll.polls, 4) << "a key typed before the screen does not end it";
    ASSERT_EQ(input.keys.size(), 1u);
    EXPECT_EQ(input.keys.front(), 'b');
    EXPECT_EQ(recorder.callsTo("present").size(), 4u);

    // A quit request ends it too.
    FramePoll quit([](int) {});
    // Starting at 5000, the first call returns true, so the screen ends on its first poll.
    quit.polls = 5000;
    input.keys.clear();
    EndScreen("", nullptr).run();
    EXPECT_EQ(quit.polls, 5001);
}

TEST_F(EndScreenTest, WinGameRaisesOnlyASignedInPlayer) {
    // A space on frame 0 ends each end screen that winGame shows.
    FramePoll poll([this](int frame) {
        if (frame == 0)
            input.type(' ');
    });
    startReal();
    auto player = std::make_unique<Profile>();
    player->difficulty = 1;
    (void)setCurrentProfile(std::move(player));
    run("winGame", nullptr);
    EXPECT_EQ(currentProfile->difficulty, 2);

    lockedWith("secret1");
    LogCapture log(gameLog);
    // Resetting the count makes the step type a space again on this run's frame 0.
    poll.polls = 0;
    run("winGame", nullptr);
    EXPECT_EQ(currentProfile->difficulty, 1);
    EXPECT_TRUE(log.has("Warning, action was canceled because the profile is not signed in."));
    EXPECT_EQ(poll.polls, 1) << "the screen still shows";
}

} // namespace
