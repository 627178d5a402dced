/*
 * Checks numberFromText, which reads a number from the start of a text into a bool, int, float or
 * 64-bit unsigned field and returns whether it did. Each case starts from a fixed field value, so
 * text that does not parse or does not fit must leave that value in place. Bools take only 0 or 1,
 * while the other types take a leading number and ignore whatever follows it.
 */
#include "core/text_number.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

template <typename T> struct NumberCase {
    const char* text;
    T expected; // the field starts at `start`; unchanged when the text does not parse or fit
};

// Each case gets a fresh copy of start; the second expectation also catches a failed parse that
// still wrote the field.
template <typename T> void check(T start, std::initializer_list<NumberCase<T>> cases) {
    for (const auto& c : cases) {
        T field = start;
        const bool parsed = numberFromText(c.text, field);
        EXPECT_EQ(field, c.expected) << '"' << c.text << '"';
        if (!parsed) {
            EXPECT_EQ(field, start) << '"' << c.text << '"';
        }
    }
}

TEST(TextNumberTest, BoolsAreZeroOrOneAndNothingElse) {
    check<bool>(true, {{"0", false}, {"01", true}, {" 0", false}, {"0px", false}});
    check<bool>(
        false,
        {{"1", true}, {"2", false}, {"yes", false}, {"true", false}, {"", false}, {"-1", false}});
    // Starting from true shows that a rejected bool keeps its old value rather than turning false.
    check<bool>(true, {{"2", true}, {"yes", true}});
}

TEST(TextNumberTest, IntsReadALeadingNumberThatFits) {
    // 2147483647 is the largest int and still fits; eleven nines overflow in either sign, so 640
    // stays.
    check<int>(640, {{"800x600", 800},
                     {"-5", -5},
                     {"+7", 7},
                     {"99999999999", 640},
                     {"-99999999999", 640},
                     {"px", 640},
                     {"", 640},
                     {"2147483647", 2147483647}});
}

TEST(TextNumberTest, FloatsReadALeadingDecimalNumber) {
    // 1e50 is beyond float range, so the field keeps 1.0.
    check<float>(1.0f, {{"0.25", 0.25f},
                        {".5", 0.5f},
                        {"1e-1x", 0.1f},
                        {"1e50", 1.0f},
                        {"abc", 1.0f},
                        {"nan", 1.0f},
                        {"", 1.0f}});
}

TEST(TextNumberTest, WideUnsignedNumbersThatOverflowKeepTheField) {
    using U = std::uint64_t;
    // One past the uint64 maximum overflows and leaves the 0 in place.
    check<U>(0, {{"18446744073709551615", std::numeric_limits<U>::max()},
                 {"18446744073709551616", 0},
                 {"42abc", 42}});
}

} // namespace
