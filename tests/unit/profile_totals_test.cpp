// Totals over a profile's records, whatever its file holds: never wrapped round, never below
// zero.
#include "core/profile.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// The largest profile the game can write, a record for every level id a map can carry, each
// with the largest score, lies within the limit and loads; its total stops at the largest int.
TEST(ProfileTotalsTest, TheLargestProfileTheGameWritesIsReadWithASaneTotal) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    TempFolder folder;
    Profile written;
    written.name = std::string(256, 'n');
    ASSERT_TRUE(written.setPassword("secret"));
    for (std::uint32_t level = 1; level <= 65535; ++level)
        written.levels[std::uint16_t(level)] = {std::numeric_limits<std::int32_t>::max(), 31};
    ASSERT_TRUE(written.save(folder / "Big"));
    EXPECT_LT(std::filesystem::file_size(folder / "Big"), profileFileLimit);

    Profile loaded;
    ASSERT_TRUE(loaded.load(folder / "Big"));
    EXPECT_EQ(loaded.levels.size(), 65535u);
    EXPECT_EQ(loaded.totalScore(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(loaded.totalStars(), 5u * 65535u);
    EXPECT_EQ(loaded.getVariable("profile::totalScore"), "2147483647");
}

TEST(ProfileTotalsTest, ScoreTotalsNeverWrapWhateverTheRecordsHold) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* what;
        std::vector<std::int32_t> scores;
        std::int32_t total;
    } cases[] = {
        {"a few levels", {100, 250, 7}, 357},
        {"up to the largest int", {most - 10, 10}, most},
        {"one past it", {most, 1}, most},
        {"two of the largest", {most, most}, most},
        // What a damaged file reads as; no game scores below zero.
        {"negative records", {-1, -1, 500}, 500},
        {"the most negative", {std::numeric_limits<std::int32_t>::min(), 40}, 40},
    };
    for (const auto& c : cases) {
        Profile player;
        std::uint16_t level = 1;
        for (const std::int32_t score : c.scores)
            player.levels[level++] = {score, 0};
        EXPECT_EQ(player.totalScore(), c.total) << c.what;
    }

    // Every level id once, each record all ones as a file holds it: the total once wrapped
    // to -65535; no record adds anything.
    Profile filled;
    for (std::uint32_t level = 1; level <= 65535; ++level)
        filled.levels[std::uint16_t(level)] = {-1, 0xff};
    EXPECT_EQ(filled.totalScore(), 0);
    EXPECT_EQ(filled.totalStars(), 5u * 65535u);
    Profile large;
    for (std::uint32_t level = 1; level <= 65535; ++level)
        large.levels[std::uint16_t(level)] = {1 << 20, 0};
    EXPECT_EQ(large.totalScore(), most);
}

} // namespace
