#include "buffers/zeroed_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

using namespace qandor;

namespace {

class ZeroedSizes : public testing::TestWithParam<std::size_t> {};

TEST_P(ZeroedSizes, AllZeroAndWritableToTheEnd) {
    ZeroedBuffer<std::uint8_t> buffer(GetParam());
    const std::span<std::uint8_t> bytes = buffer.span();
    ASSERT_EQ(bytes.size(), GetParam());
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    if (!bytes.empty()) bytes.front() = bytes.back() = 0xA5;
    buffer.Free();
    EXPECT_TRUE(buffer.span().empty());

    // Room that need not be cleared: as large, writable to its end.
    ZeroedBuffer<char16_t> room(GetParam(), BlockContents::Unset);
    ASSERT_EQ(room.span().size(), GetParam());
    if (!room.span().empty()) room.span().front() = room.span().back() = u'x';
}

// Small blocks from the heap, large ones mapped; sizes on both sides of the line and of
// a huge page.
INSTANTIATE_TEST_SUITE_P(Sizes, ZeroedSizes,
                         testing::Values(0, 1, 4095, (1 << 20) - 1, 1 << 20, (2 << 20) + 3, 5 << 20));

TEST(ZeroedBlock, ImpossibleSizeIsOutOfMemory) {
    EXPECT_THROW(ZeroedBlock(SIZE_MAX - 10), std::bad_alloc);
    EXPECT_THROW(ZeroedBlock(SIZE_MAX / 2), std::bad_alloc);
}

#if defined(__linux__)
// The kernel's mapping report for the one that holds `address`.
std::string MappingReport(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line, report;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(' ') > line.find('-')) {
            inside = from <= at && at < to;
        }
        if (inside) report += line + "\n";
    }
    return report;
}

TEST(ZeroedBlock, LargeBlockIsAdvisedForHugePages) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    ZeroedBlock block(8 << 20);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % (2 << 20), 0u);
    const std::string report = MappingReport(block.data());
    // "hg": advised with MADV_HUGEPAGE.
    const std::size_t flags = report.find("VmFlags:");
    ASSERT_NE(flags, std::string::npos) << report;
    EXPECT_NE(report.find(" hg", flags), std::string::npos) << report;
}
#endif

}  // namespace
