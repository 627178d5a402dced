// The colour every drawing operation takes, and small helpers of the texture cache.
#pragma once

#include <string>
#include <string_view>

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    // Blend with (source alpha, one) instead of (source alpha, one minus source alpha).
    bool additive = false;

    Color() = default;
    Color(float r, float g, float b, float a, bool additive = false)
        : r(r), g(g), b(b), a(a), additive(additive) {}
};

// Componentwise product; additive when either side is.
Color operator*(const Color& left, const Color& right);

// The component limited to 0..1 and scaled to a byte, truncating.
int colorByte(float component);

// The smallest power of two not below n; 0 for 0.
int nextPowerOfTwo(int n);

std::string toLowerCopy(const std::string& s);
// Whether the two are equal with ASCII letters of either case taken as one.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
