#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(AllocationCounter, CountsEveryFormOfNewOnThisThread) {
    test_support::AllocationCounter counter;
    auto single = std::make_unique<int>(7);
    auto array = std::make_unique<int[]>(16);
    struct alignas(64) Wide {
        float lanes[16];
    };
    auto wide = std::make_unique<Wide>();
    std::vector<float> grown(1000);
    EXPECT_EQ(counter.allocations(), 4u);
    EXPECT_GE(counter.bytes_allocated(), sizeof(int) + 16 * sizeof(int) + sizeof(Wide) + 4000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);

    single.reset();
    array.reset();
    wide.reset();
    EXPECT_EQ(counter.deallocations(), 3u);
}

TEST(AllocationCounter, IgnoresOtherThreadsAndCodeThatDoesNotAllocate) {
    test_support::AllocationCounter counter;
    std::thread other([] {
        std::vector<std::string> noise(100, std::string(100, 'x'));
        (void)noise;
    });
    // Creating the thread itself may allocate here; measure only after it.
    counter.restart();
    other.join();
    float sum = 0.0f;
    for (int i = 0; i < 100; ++i)
        sum += static_cast<float>(i);
    EXPECT_EQ(sum, 4950.0f);
    EXPECT_EQ(counter.allocations(), 0u);
}

TEST(HeapBytesInUse, SeesCallocThatBypassesOperatorNew) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics here";
    constexpr std::size_t size = 8u << 20;
    const std::size_t before = test_support::heap_bytes_in_use();
    void* block = std::calloc(size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(test_support::heap_bytes_in_use(), before + size);
    std::free(block);
    EXPECT_LT(test_support::heap_bytes_in_use(), before + size);
}

} // namespace
