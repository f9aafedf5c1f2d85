#include "platform/linux/MallocTrimmer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

long residentPages()
{
    long size = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident;
}

// Freed small blocks below a live one stay resident until the heap is trimmed: what a long run
// of encodes and settings writes leaves behind.
TEST(MallocTrimmerTest, ReturnsFreedHeapPagesToTheSystem)
{
    // Every tenth block stays alive, so the freed ones cannot merge into the top of the heap.
    std::vector<std::unique_ptr<char[]>> blocks;
    long sum = 0;
    for (int i = 0; i < 20000; ++i) {
        blocks.emplace_back(new char[8000]);
        std::fill_n(blocks.back().get(), 8000, static_cast<char>(i));
        sum += blocks.back()[static_cast<std::size_t>(i % 8000)];
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % 10 != 0) {
            blocks[i].reset();
        }
    }
    const long before = residentPages();

    platform::MallocTrimmer().trim();

    const long after = residentPages();
    std::printf("resident pages before the trim %ld, after %ld\n", before, after);
    EXPECT_LT(after, before);
    EXPECT_NE(sum, -1);
}

} // namespace
