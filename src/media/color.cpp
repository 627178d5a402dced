/*
 * Small colour and text helpers: multiplying colours, turning a float component into a byte,
 * rounding up to a power of two, and case handling of strings one byte at a time with
 * std::tolower.
 */
#include "media/color.hpp"

#include <cctype>

// Component-wise product, including alpha; the result is additive if either colour is.
Color operator*(const Color& left, const Color& right) {
    return Color(left.r * right.r, left.g * right.g, left.b * right.b, left.a * right.a,
                 left.additive || right.additive);
}

int colorByte(float component) {
    // Written so that a NaN lands on 0 too.
    if (!(component > 0.0f))
        return 0;
    if (component >= 1.0f)
        return 255;
    // Truncates rather than rounds: 0.5 gives 127.
    return int(component * 255.0f);
}

int nextPowerOfTwo(int n) {
    // Smears the highest set bit of n - 1 into every lower bit. 100 becomes 99, which spreads to
    // 127 and returns 128, while 64 stays 64 and 0 returns 0.
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

std::string toLowerCopy(const std::string& s) {
    std::string lower = s;
    // Cast to unsigned char because std::tolower is undefined for negative values other than EOF.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Different lengths can never match, so they are rejected before any byte is compared.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
