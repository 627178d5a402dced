// The fades of the disappearing transitions on a fake clock.
#include "media/transition.hpp"

#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the colour of every faded draw.
class RecordingDisappear : public transition::GenericDisappear {
public:
    using GenericDisappear::GenericDisappear;
    // Keeps only the alpha, so a test can compare it with the fade level times the colour's alpha.
    void drawFaded(const Color& c) override { drawn.push_back(c.a); }
    std::vector<float> drawn;
};

// The alpha drawn at each time since the start; a negative value means nothing is drawn.
struct Sample {
    std::uint32_t at;
    float alpha;
};

// Sample times must rise, since the difference is unsigned and an earlier time would wrap. The log
// is cleared before each draw, so exactly one faded draw per sample is checked.
void expectFades(RecordingDisappear& fade, FakeClock& clock, const std::vector<Sample>& samples,
                 float colourAlpha = 1.0f) {
    std::uint32_t now = 0;
    for (const Sample& s : samples) {
        clock.advance(s.at - now);
        now = s.at;
        fade.drawn.clear();
        fade.draw(Color(1.0f, 1.0f, 1.0f, colourAlpha));
        if (s.alpha < 0) {
            EXPECT_TRUE(fade.drawn.empty()) << s.at;
        } else {
            ASSERT_EQ(fade.drawn.size(), 1u) << s.at;
            EXPECT_NEAR(fade.drawn[0], s.alpha * colourAlpha, 1e-5) << s.at;
        }
    }
}

TEST(TransitionTest, FadesInStaysFadesOutAndEndsAfterItsLifetime) {
    FakeClock clock;
    // The arguments are the lifetime (20000), the fade-out length (500) and the fade-out start
    // (2500). With a 250 fade-in, time 125 gives 0.5. Time 2750 is half the fade-out, giving 0.5,
    // and 2999 leaves 1/500, giving 0.002.
    RecordingDisappear fade(20000, 500, 2500);
    fade.fadeInLength = 250;
    fade.start();
    expectFades(fade, clock,
                {{0, 0.0f},
                 {125, 0.5f},
                 {250, 1.0f},
                 {2500, 1.0f},
                 {2750, 0.5f},
                 {2999, 0.002f},
                 {3000, -1},
                 {19000, -1}},
                0.8f);
    // This brings the clock to 20000, which is exactly the lifetime and not yet done; one more
    // tick ends it.
    clock.advance(1000);
    EXPECT_FALSE(fade.isDone()) << "exactly the lifetime";
    clock.advance(1);
    EXPECT_TRUE(fade.isDone());
}

TEST(TransitionTest, AZeroFadeLengthDrawsFullUntilTheFadeAndNothingFromIt) {
    FakeClock clock;
    RecordingDisappear fade(5000, 0, 1000);
    fade.start();
    // A zero-length fade-out starts and ends at 1000, so 999 still draws full alpha and 1000 draws
    // nothing.
    expectFades(fade, clock, {{0, 1.0f}, {999, 1.0f}, {1000, -1}, {1001, -1}, {4000, -1}});
    // Built with the defaults: lifetime 0, a fade-out of 675 ms from 675 ms.
    RecordingDisappear quick(0, 675, 675);
    quick.start();
    // A lifetime of 0 is past after a single tick.
    clock.advance(1);
    EXPECT_TRUE(quick.isDone());
}

TEST(TransitionTest, PausingEveryStopwatchFreezesTheFade) {
    FakeClock clock;
    RecordingDisappear fade(20000, 500, 2500);
    fade.start();
    // 2750 is halfway through the fade-out. The 5000 ticks while paused do not count, so the first
    // sample still sees 0.5. After resuming, 125 more ticks give 2875, and 1 - 375/500 = 0.25.
    clock.advance(2750);
    stopwatch::pauseAll();
    clock.advance(5000);
    expectFades(fade, clock, {{0, 0.5f}});
    stopwatch::resumeAll();
    expectFades(fade, clock, {{125, 0.25f}});
}

TEST(TransitionTest, WaveyLettersNeverFinish) {
    FakeClock clock;
    // Even 110000 ticks, beyond every lifetime above, leave it unfinished.
    transition::WaveyLetters letters("Hello", 260, 235, nullptr);
    letters.start();
    for (std::uint32_t step : {0u, 10000u, 100000u}) {
        clock.advance(step);
        EXPECT_FALSE(letters.isDone());
    }
}

} // namespace

namespace {

// A transition that says when it is started, drawn and deleted, and is done on demand.
class ProbeTransition : public transition::Transition {
public:
    // The probe holds a reference to the log, so the log must outlive every probe.
    ProbeTransition(int id, std::vector<std::string>& log) : id(id), log(log) {}
    ~ProbeTransition() override { log.push_back("delete " + std::to_string(id)); }
    void start() override { log.push_back("start " + std::to_string(id)); }
    void draw(const Color&) override { log.push_back("draw " + std::to_string(id)); }
    bool isDone() override { return done; }

    int id;
    std::vector<std::string>& log;
    bool done = false;
};

} // namespace

// Adding starts each entry at once and in order. A draw drops finished entries, deletes only the
// owned ones, and draws the rest. The borrowed probes are destroyed only after the final check, so
// their deletes never reach it.
TEST(TransitionListTest, PurgeKeepsOrderAndDeletesOnlyOwnedEntries) {
    std::vector<std::string> log;
    auto* ownedDone = new ProbeTransition(1, log);
    ProbeTransition borrowedDone(2, log);
    auto* ownedRunning = new ProbeTransition(3, log);
    ProbeTransition borrowedRunning(4, log);
    {
        TransitionList list;
        list.add(ownedDone, true);
        list.add(&borrowedDone, false);
        list.add(ownedRunning, true);
        list.add(&borrowedRunning, false);
        EXPECT_EQ(log, (std::vector<std::string>{"start 1", "start 2", "start 3", "start 4"}));

        log.clear();
        ownedDone->done = true;
        borrowedDone.done = true;
        list.draw(Color());
        // The finished owned entry is deleted, the borrowed one only dropped.
        EXPECT_EQ(log, (std::vector<std::string>{"delete 1", "draw 3", "draw 4"}));
        EXPECT_EQ(list.size(), 2u);

        log.clear();
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(log, (std::vector<std::string>{"delete 3"}));
        // A null entry is not stored, even when marked owned.
        list.add(nullptr, true);
        EXPECT_TRUE(list.empty());
    }
    // Destroying the list after clear deletes nothing more.
    EXPECT_EQ(log, (std::vector<std::string>{"delete 3"}));
}
