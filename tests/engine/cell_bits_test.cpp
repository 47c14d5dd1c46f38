#include "rescue/cell_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

using qandor::CellBits;

namespace {

// A stretch read a piece at a time grows its bit sets again and again, past the size at
// which their block becomes a mapping of its own: the bits set before every growth stay,
// the cells that come with it are clear, and a reset clears them all.
TEST(CellBits, BitsSurviveEveryGrowthAndNewCellsAreClear) {
    CellBits bits;
    std::vector<std::size_t> set;
    std::size_t cells = 0;
    for (const std::size_t grown : {1, 63, 64, 1000, 70000, 600000, 9000000, 9000001}) {
        bits.grow(grown);
        for (std::size_t i = cells; i < grown; ++i) ASSERT_FALSE(bits[i]) << "cell " << i << " at " << grown;
        for (std::size_t i = cells; i < grown; i += 997) {
            bits.set(i);
            set.push_back(i);
        }
        cells = grown;
        for (const std::size_t i : set) ASSERT_TRUE(bits[i]) << "cell " << i << " after growing to " << grown;
    }
    std::sort(set.begin(), set.end());
    EXPECT_EQ(bits.next(65, cells, true), *std::lower_bound(set.begin(), set.end(), 65));
    bits.reset(cells);
    EXPECT_EQ(bits.next(0, cells, true), cells);
}

}  // namespace
