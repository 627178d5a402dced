#include "core/attribute_list.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct ListCase {
    const char* input;
    AttributeMap expected;
    // What the reader must leave in the stream.
    const char* rest = "";
};

TEST(AttributeListTest, TokenRules) {
    const ListCase cases[] = {
        {"", {}},
        {" \t\r\n\v\f ", {}},
        {"a=1 b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1\r\nb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"a= b", {}},
        {"=v", {{"", "v"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"word x=1", {{"x", "1"}}},
        {"a=1 5 b=2", {{"a", "1"}}, "5 b=2"},
        {"  5=x a=1", {}, "5=x a=1"},
        {"a=1 a=2", {{"a", "2"}}},
        {"a=\"x  y\" \"b=x  y\"", {{"a", "x  y"}, {"b", "x  y"}}},
        {"a=\"x\"b=y", {{"a", "x"}, {"b", "y"}}},
        {"a=\"say \\\"hi\\\" twice\"", {{"a", "say \"hi\" twice"}}},
        {"a=b\\c", {{"a", "bc"}}},
        {"a=x\\ y=z", {{"a", "x"}, {"y", "z"}}},
        // Two backslashes store nothing and still make the quote an ordinary character.
        {"a=\\\\\"x y\"", {{"a", "\"x"}}},
        // The character after an opening quote is always taken, even a quote.
        {"a=\"\" b=c", {{"a", "\" b=c"}}},
        // The last taken character carries over to the next token.
        {"a=b\\ \"c=d\"", {{"a", "b"}, {"\"c", "d"}}},
        {"a=\"open to the end", {{"a", "open to the end"}}},
        {"n=\xe9t\xe9 \xa0=1", {{"n", "\xe9t\xe9"}, {"\xa0", "1"}}},
    };
    for (const ListCase& c : cases) {
        std::istringstream in(c.input);
        AttributeMap out;
        EXPECT_EQ(&readAttributeList(in, out), &out);
        EXPECT_EQ(out, c.expected) << c.input;
        in.clear();
        const std::string rest{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(rest, c.rest) << c.input;
    }
}

TEST(AttributeListTest, AddsToWhatTheMapHeldAndReadsOnAfterADigit) {
    AttributeMap out{{"kept", "1"}, {"a", "old"}};
    std::istringstream in("a=new 7 b=2");
    readAttributeList(in, out);
    EXPECT_EQ(out, (AttributeMap{{"kept", "1"}, {"a", "new"}}));
    // The caller takes the number and reads the next list into the same map.
    int number = 0;
    in >> number;
    EXPECT_EQ(number, 7);
    readAttributeList(in, out);
    EXPECT_EQ(out, (AttributeMap{{"kept", "1"}, {"a", "new"}, {"b", "2"}}));
}

TEST(AttributeListTest, AStreamThatCannotDeliverLeavesTheMapAlone) {
    std::istringstream in("a=1");
    in.setstate(std::ios::failbit);
    AttributeMap out{{"x", "y"}};
    readAttributeList(in, out);
    EXPECT_EQ(out, (AttributeMap{{"x", "y"}}));
}

} // namespace
