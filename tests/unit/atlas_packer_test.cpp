/*
 * Exercises AtlasPacker through place, free, pageCount and pageInUse on square pages of a given
 * side. A shared checker confirms that each cell passed to it lies wholly on a page numbered from
 * zero and shares no area with any earlier cell. The tests cover spilling onto new pages, reuse of
 * a freed slot, what free returns when a page empties, and requests that cannot fit.
 */
#include "media/render/opengl/atlas_packer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rectangles are half-open, so two cells that only touch along an edge, such as one at x 0 of
// width 8 and one at x 8, do not count as overlapping.
bool overlap(const AtlasCell& a, const AtlasCell& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

// Compares each cell with all earlier ones, so n cells cost n(n-1)/2 overlap checks.
void expectApart(const std::vector<AtlasCell>& cells, int pageSize) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const AtlasCell& c = cells[i];
        EXPECT_GE(c.page, 0);
        EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.w <= pageSize && c.y + c.h <= pageSize)
            << "cell " << i << " leaves its page";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(c, cells[j])) << "cells " << j << " and " << i;
    }
}

TEST(AtlasPackerTest, CellsOfMixedSizesNeverOverlapAndSpillOntoNewPages) {
    AtlasPacker packer(64);
    std::vector<AtlasCell> cells;
    // One round covers 2337 pixels, so twelve rounds need 28044. That is far more than the 4096 of
    // a single 64 page, which forces extra pages.
    const int sizes[][2] = {{34, 34}, {10, 18}, {18, 10}, {3, 4}, {64, 2}, {9, 9}, {30, 20}};
    for (int round = 0; round < 12; ++round)
        for (const auto& size : sizes) {
            cells.push_back(packer.place(size[0], size[1]));
            EXPECT_EQ(cells.back().w, size[0]);
            EXPECT_EQ(cells.back().h, size[1]);
        }
    EXPECT_GT(packer.pageCount(), 1);
    expectApart(cells, 64);
}

TEST(AtlasPackerTest, FreedPlacesAreTakenAgainAndAnEmptiedPageStartsAfresh) {
    AtlasPacker packer(32);
    std::vector<AtlasCell> cells;
    // Sixteen 8 by 8 cells cover the 32 by 32 page exactly and leave no free space.
    for (int i = 0; i < 16; ++i)
        cells.push_back(packer.place(8, 8));
    ASSERT_EQ(packer.pageCount(), 1);
    // A page full of cells: a freed one is what the next picture of that size gets.
    const AtlasCell freed = cells[5];
    EXPECT_FALSE(packer.free(freed));
    const AtlasCell again = packer.place(6, 7);
    EXPECT_EQ(again.page, 0);
    EXPECT_EQ(again.x, freed.x);
    EXPECT_EQ(again.y, freed.y);
    cells[5] = again;
    expectApart(cells, 32);
    // Nothing larger fits: a second page.
    EXPECT_EQ(packer.place(16, 16).page, 1);

    // These checks expect free to return true only when it releases the last cell on its page. The
    // 16 by 16 cell, which is not in this list, keeps page 1 in use.
    for (std::size_t i = 0; i + 1 < cells.size(); ++i)
        EXPECT_FALSE(packer.free(cells[i]));
    EXPECT_TRUE(packer.free(cells.back()));
    EXPECT_FALSE(packer.pageInUse(0));
    EXPECT_TRUE(packer.pageInUse(1));
    // The emptied page takes a whole-page cell, which a page in use could not.
    EXPECT_EQ(packer.place(32, 32).page, 0);
}

TEST(AtlasPackerTest, ImpossibleCellsGetNoPageAndFreeingTwiceIsHarmless) {
    AtlasPacker packer(16);
    for (const auto& size : {std::pair{17, 1}, std::pair{1, 17}, std::pair{0, 4}, std::pair{4, -1}})
        EXPECT_EQ(packer.place(size.first, size.second).page, -1);
    EXPECT_EQ(packer.pageCount(), 0);
    EXPECT_FALSE(packer.free(AtlasCell{}));
    const AtlasCell cell = packer.place(4, 4);
    EXPECT_TRUE(packer.free(cell));
    EXPECT_FALSE(packer.free(cell));
    EXPECT_FALSE(packer.pageInUse(0));
}

} // namespace
