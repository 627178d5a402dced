// Where two frames of the same mode differ: the box round every pixel that changed.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

struct PixelArea {
    int left = INT_MAX;
    int top = INT_MAX;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
};

inline std::ostream& operator<<(std::ostream& out, const PixelArea& a) {
    if (a.empty())
        return out << "nothing";
    return out << "x " << a.left << ".." << a.right << ", y " << a.top << ".." << a.bottom;
}

// Both frames are width x height rows of 0xRRGGBB, y downward.
inline PixelArea differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                           int width, int height) {
    PixelArea area;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (a[i] == b[i])
                continue;
            area.left = std::min(area.left, x);
            area.top = std::min(area.top, y);
            area.right = std::max(area.right, x);
            area.bottom = std::max(area.bottom, y);
        }
    return area;
}
