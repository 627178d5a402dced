// The attribute script: numbers, texts, operators and the faulty lines it logs and skips.
#include "gui/gui.hpp"
#include "gui/smart_parse.hpp"
#include "support/log_capture.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include <optional>

namespace {

// One script line to run: before is the x attribute set beforehand (none means x starts absent),
// after is the value x must hold afterwards (none means x must still be absent), and logged is the
// single log line expected, empty meaning nothing logged.
struct Line {
    const char* script;
    std::optional<std::string> before;
    std::optional<std::string> after;
    const char* logged;
};

// A page loads its cursor through the datafile layer, which needs Allegro installed.
class SmartParseTest : public ::testing::Test {
protected:
    // Allegro is installed once for the whole suite, before any case builds a page.
    static void SetUpTestSuite() { install_allegro(SYSTEM_NONE, &errno, std::atexit); }
};

TEST_F(SmartParseTest, WorkedLines) {
    // Under a cast, each number is truncated toward zero before the operator applies: 10.7 -= 3.9
    // becomes 10 - 3 = 7, and -3.8 becomes -3. An assignment past the int range is held at
    // 2147483647. Forms such as inf or 0x10 read as 0. An unknown cast name such as Int keeps the
    // text. Blank lines are skipped, and each later line is applied in turn.
    const std::vector<Line> lines = {
        {"(int)w.x += 2.9", "10", "12", ""},
        {"(int)w.x -= 3.9", "10.7", "7", ""},
        {"(int)w.x -= -2.5", "10", "12", ""},
        {"(int)w.x = -3.8", "5", "-3", ""},
        {"(int)w.x = 1e10", "5", "2147483647", ""},
        {"(int)w.x += 2000000000", "2000000000", "4000000000", ""},
        {"(float)w.x += 0.125", "0.5", "0.625", ""},
        {"(double)w.x = 0.1", "0", "0.1", ""},
        {"(float)w.x += 0.1", "0.2", "0.3", ""},
        {"(float)w.x = 2500000", "0", "2.5e+06", ""},
        {"(float)w.x = inf", "3", "0", ""},
        {"(float)w.x = 0x10", "3", "0", ""},
        {"w.x = Hello world", "abc", "Hello world", ""},
        {"w.x += more", "abc", "more", ""},
        {"w.x 42", "abc", "42", ""},
        {"w.x 4", "abc", "abc", ""},
        {"w.x =", "abc", "abc", ""},
        {"w.x = ", "abc", "", ""},
        {"w.x + 5", "abc", "", "smartParse: '+' is not a valid token here."},
        {"w.x - 5", "abc", "", ""},
        {"w.x = 1", std::nullopt, "1", ""},
        {"w.x =", std::nullopt, "", ""},
        {"w.x", std::nullopt, std::nullopt, ""},
        {"(Int)w.x = 1.5", "7", "1.5", ""},
        {"(int w.x = 1", "7", "7", "smartParse: Missing ')'"},
        {"w_x = 1", "7", "7", "smartParse: Expected a dot here."},
        {" w.x = 1", "7", "7", "smartParse: Expected a dot here."},
        {"v.x = 1", "7", "7", "smartParse: Widget named v not found."},
        {"(int)w.x=abc", "7", "0", ""},
        {"\n\nw.y = 2\nw.x = 3", "7", "3", ""},
    };
    // Each case gets a fresh page holding one widget named w, so no attribute carries over from
    // one case to the next.
    for (const Line& line : lines) {
        SCOPED_TRACE(line.script);
        Gui page;
        auto widget = std::make_unique<Widget>();
        widget->attributes["name"] = "w";
        if (line.before)
            widget->attributes["x"] = *line.before;
        // The raw pointer is taken before ownership moves into the page, so the result can still
        // be read after the parse.
        Widget* w = widget.get();
        page.widgets.push_back(std::move(widget));
        activeGui = &page;
        LogCapture log(gameLog);
        smartParse(line.script);
        // The page dies at the end of each iteration, so the global must not be left pointing at
        // it.
        activeGui = nullptr;
        const auto found = w->attributes.find("x");
        if (line.after) {
            ASSERT_NE(found, w->attributes.end());
            EXPECT_EQ(found->second, *line.after);
        } else {
            EXPECT_EQ(found, w->attributes.end());
        }
        // An empty logged text stands for an empty list of captured lines, not for one empty line.
        const std::string logged = line.logged;
        EXPECT_EQ(log.lines(),
                  logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{logged});
    }
}

// With no active page nothing is parsed, and exactly one line is logged.
TEST_F(SmartParseTest, WithoutAnActivePageItSaysSo) {
    activeGui = nullptr;
    LogCapture log(gameLog);
    smartParse("w.x = 1");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"smartParse: no active page"});
}

} // namespace
