#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Test, OnlyWellFormedTextPasses) {
    const struct {
        std::string text;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"gui/button/active/0", true},
        {"caf\xc3\xa9", true},
        {"\xe2\x82\xac and \xf0\x9f\x8e\xb2", true},
        {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
        {"\xbf", false},                     // a continuation byte first
        {"\xc3", false},                     // cut short
        {"\xe2\x82", false},                 // cut short
        {"\xc0\xaf", false},                 // overlong '/'
        {"\xe0\x80\xaf", false},             // overlong '/'
        {"\xed\x9f\xbf", true},              // U+D7FF, just below the surrogates
        {"\xed\xa0\x80", false},             // U+D800, the first surrogate
        {"\xed\xbf\xbf", false},             // U+DFFF, the last surrogate
        {"\xee\x80\x80", true},              // U+E000, just above them
        {"\xf4\x90\x80\x80", false},         // beyond U+10FFFF
        {"\xfd\xbf\xbf\xbf\xbf\xbf", false}, // six bytes: Allegro loops for ever on it
        {"\xff\xb1\xb1\xb1\xb1\xb1\xb1\xb1", false},
        {"a\xc3(", false}, // the second byte is no continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUtf8(c.text), c.wellFormed) << testing::PrintToString(c.text);
}

} // namespace
