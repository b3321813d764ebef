/*
 * Exercises the hooks with code of known allocation pattern on the test thread, comparing counts,
 * planned failures and the process-wide heap figure. Each AllocationFailure sits in its own block
 * so that its destructor disarms it before the next case.
 */
#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <atomic>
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
    // Four operator new calls: the int, the int array, the 64-byte-aligned Wide through the
    // aligned form, and the vector's buffer.
    EXPECT_EQ(counter.allocations(), 4u);
    EXPECT_GE(counter.bytes_allocated(), sizeof(int) + 16 * sizeof(int) + sizeof(Wide) + 4000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);

    single.reset();
    array.reset();
    wide.reset();
    // Three, not four: `grown` still owns its buffer until the test returns.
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
    // The other thread's hundred strings are counted on that thread, so the join and the loop
    // leave this one at zero.
    EXPECT_EQ(counter.allocations(), 0u);
}

// Where a test's allocations escape to, so that the optimiser cannot drop a new/delete pair.
void* volatile escaped = nullptr;

void allocate(std::size_t bytes) {
    // make_unique of an array goes through operator new[], so each call is one counted, failable
    // allocation.
    auto block = std::make_unique<char[]>(bytes);
    escaped = block.get();
}

TEST(AllocationFailure, FailsTheChosenAllocationsOnThisThreadOnly) {
    {
        auto failure = test_support::AllocationFailure::at_call(1);
        allocate(1);
        // With at_call(1) the first allocate passed and this second one fails; the plan then stops
        // failing, so the nothrow new below succeeds.
        EXPECT_THROW(allocate(1), std::bad_alloc);
        escaped = new (std::nothrow) int(3);
        EXPECT_NE(escaped, nullptr) << "only the chosen call fails";
        delete static_cast<int*>(escaped);
        EXPECT_EQ(failure.failures(), 1u);
    }
    {
        std::atomic<bool> armed{false};
        std::atomic<bool> other_thread_allocated{false};
        // Started before arming: starting a thread allocates on this one.
        std::thread other([&] {
            while (!armed.load())
                std::this_thread::yield();
            allocate(100);
            other_thread_allocated = true;
        });
        {
            auto failure = test_support::AllocationFailure::at_call(0, true);
            armed = true;
            EXPECT_THROW(allocate(1), std::bad_alloc);
            escaped = new (std::nothrow) int(2);
            EXPECT_EQ(escaped, nullptr);
            // With and_every_later both the throwing and the nothrow request fail, giving two.
            EXPECT_EQ(failure.failures(), 2u);
        }
        other.join();
        EXPECT_TRUE(other_thread_allocated);
    }
    {
        auto failure = test_support::AllocationFailure::at_size(1000);
        allocate(999);
        // The size threshold is inclusive: 999 bytes pass, exactly 1000 fail.
        EXPECT_THROW(allocate(1000), std::bad_alloc);
        EXPECT_EQ(failure.failures(), 1u);
    }
    // Disarmed once out of scope.
    EXPECT_NO_THROW(allocate(1 << 20));
}

TEST(HeapBytesInUse, SeesCallocThatBypassesOperatorNew) {
    if (!test_support::heap_statistics_available()) GTEST_SKIP() << "no heap statistics here";
    // 8 MiB from calloc reaches the heap without operator new, so only heap_bytes_in_use can see
    // it.
    constexpr std::size_t size = 8u << 20;
    const std::size_t before = test_support::heap_bytes_in_use();
    void* block = std::calloc(size, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(test_support::heap_bytes_in_use(), before + size);
    std::free(block);
    EXPECT_LT(test_support::heap_bytes_in_use(), before + size);
}

} // namespace
