#include "gui/gui_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The characters typed, and after which of them (counted from 1) the editor opens.
struct Case {
    std::string sequence;
    std::string typed;
    std::vector<int> opensAfter;
};

TEST(HiddenKeySequenceTest, OpensOnTheWholeSequenceAndAWrongCharacterStartsOver) {
    const Case cases[] = {
        {"qzedit", "qzedit", {6}},
        {"qzedit", "qzeditqzedit", {6, 12}},
        {"qzedit", "qzexdit", {}},
        {"qzedit", "qzexqzedit", {10}},
        // The wrong character does not count as a new start.
        {"qzedit", "qqzedit", {}},
        {"qzedit", "QZEDIT", {}},
        {"a1b2c3", "xa1b2c3", {7}},
        {"", "qzedit", {}},
    };
    for (const Case& c : cases) {
        HiddenKeySequence keys(c.sequence);
        std::vector<int> opened;
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            if (keys.feed((unsigned char)c.typed[i]))
                opened.push_back(int(i) + 1);
        }
        EXPECT_EQ(opened, c.opensAfter) << c.sequence << " / " << c.typed;
    }
}

} // namespace
