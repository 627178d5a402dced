/*
 * Repeats clicks on the real game's window until an answer shows, so a click that a slow frame
 * swallowed doesn't fail the test. The log-based helpers wait on a LogFollower for a line of text,
 * and clickUntilLook polls a box of pixels through waitUntil. Each helper gives up to six clicks,
 * each followed by a wait of up to five seconds, so a spot that never answers fails after about
 * thirty seconds of waiting plus the clicks themselves.
 */
#include "support/page_clicks.hpp"

#include "support/page_layout.hpp"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A click that missed a slow tick is given again after this long without an answer.
constexpr auto answerLimit = 5s;
constexpr int clickTries = 6;

} // namespace

::testing::AssertionResult clickUntilLogged(PlayerHands& hands, LogFollower& log,
                                            const std::optional<WindowSpot>& spot,
                                            const std::string& what, const std::string& text,
                                            bool twice) {
    // A spot that wasn't found fails at once, without a click, naming `what`; clickThrough gets
    // here when no element of the page has that text.
    if (!spot)
        return ::testing::AssertionFailure() << "no " << what << " on the page";
    for (int attempt = 0; attempt < clickTries; ++attempt) {
        if (twice)
            hands.doubleClick(*spot);
        else
            hands.click(*spot);
        // A match moves the follower past the matched line, so a later wait can't match that line
        // again. A miss leaves the mark where it was, so the next try still sees an answer that
        // came late for the earlier click.
        if (log.waitFor(text, answerLimit))
            return ::testing::AssertionSuccess();
    }
    // The failure carries the whole log from its start, not just the part after the follower's
    // mark.
    return ::testing::AssertionFailure() << what << " never led to \"" << text << "\"; the log:\n"
                                         << log.text();
}

::testing::AssertionResult clickThrough(PlayerHands& hands, LogFollower& log,
                                        const std::string& page, const std::string& text,
                                        const std::string& nextPage) {
    // The button is found by its "text" key in the page's source and clicked in its middle;
    // success is the line naming the next page, e.g. "Page: gui/options".
    return clickUntilLogged(hands, log, PageLayout::ofGamePage(page).middleOf("text", text), text,
                            "Page: " + nextPage);
}

::testing::AssertionResult clickUntilLook(PlayerHands& hands, WindowSpot spot, WindowBox box,
                                          const std::vector<std::uint32_t>& look, bool same) {
    for (int attempt = 0; attempt < clickTries; ++attempt) {
        hands.click(spot);
        // With same true only a look equal to `look` ends the wait, and with same false any other
        // look does. A box the window can't read gives an empty vector, which equals only an empty
        // look.
        if (waitUntil([&] { return (hands.look(box) == look) == same; }, answerLimit))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the box did not take the clicks";
}
