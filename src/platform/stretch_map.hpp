// Which source pixel each pixel of a stretched copy shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Along one side: the source pixel under the top-left corner of each target pixel, as
// Allegro's own stretch takes it; of the choices it comes nearest to what OpenGL draws of a
// page stretched over a larger mode.
inline std::vector<int> nearestSources(int sourceSize, int targetSize) {
    std::vector<int> sources(static_cast<std::size_t>(targetSize > 0 ? targetSize : 0));
    for (std::size_t i = 0; i < sources.size(); ++i)
        sources[i] = int(std::int64_t(i) * sourceSize / std::int64_t(targetSize));
    return sources;
}

// Down one side, the rows of a stretched copy: fill(y, row) makes target row y from source row
// `row` where that row first shows, and repeat(y) copies row y - 1 to y where it shows again,
// so each source row is worked on once. The rows are those nearestSources picks.
template <typename Fill, typename Repeat>
void forEachStretchedRow(int sourceSize, int targetSize, Fill fill, Repeat repeat) {
    int previous = -1;
    for (int y = 0; y < targetSize; ++y) {
        const int row = int(std::int64_t(y) * sourceSize / std::int64_t(targetSize));
        if (row == previous)
            repeat(y);
        else
            fill(y, row);
        previous = row;
    }
}

} // namespace platform
