// Running out of memory anywhere in loading or converting a sample is an error, never an
// exception that would end the host, and a load that fails leaves the library as it was.

#include "load_helpers.h"
#include "wav_bytes.h"

#include "allocation_counter.h"
#include "sample/library.h"
#include "sample/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace {

using pellmor::sample::LoadResult;
using pellmor::sample::SampleCategory;
using pellmor::sample::SampleLibrary;
using pellmor::sample::SampleLoader;
using SharedSample = std::shared_ptr<const pellmor::sample::LoadedSample>;
using sample_tests::TempFolder;
using test_support::AllocationFailure;
using namespace wav_bytes;

std::vector<int16_t> ramp(size_t count) {
    std::vector<int16_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<int16_t>(static_cast<int>(i % 2000) * 16 - 16000);
    return values;
}

// Everything observable of the library: use order, then each entry's state.
std::string describe(const SampleLibrary& library) {
    std::string text;
    for (const std::string& id : library.recent())
        text.append(id).append(" ");
    auto ids = library.all_ids();
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        const auto* info = library.get_info(id);
        text.append("| ").append(id);
        if (info->loaded) text.append(" loaded");
        if (library.is_cached(id)) text.append(" cached");
        if (info->duration) text.append(" ").append(std::to_string(*info->duration)).append(" s");
    }
    return text;
}

struct Files {
    TempFolder folder;
    // Converted on load (11,025 Hz stereo to 48 kHz), and already at the library's rate.
    std::filesystem::path converted =
        folder.write("new.wav", wav({.channels = 2, .sample_rate = 11025}, pcm16(ramp(6001))));
    std::filesystem::path kept =
        folder.write("old.wav", wav({.sample_rate = 48000}, pcm16(ramp(500))));
};

// Makes the `index`-th allocation of `load` fail, and every later one with `every_later`; the
// result, or nothing when the load needed fewer allocations.
template <class Load>
std::optional<LoadResult<SharedSample>> load_failing_at(size_t index, bool every_later, Load load) {
    std::optional<LoadResult<SharedSample>> result;
    const AllocationFailure failure = AllocationFailure::at_call(index, every_later);
    result.emplace(load());
    if (failure.failures() == 0) result.reset();
    return result;
}

// Each allocation of a load fails in turn, alone or with all that follow: the load reports
// running out of memory, and the library is left as it was. Loading a new file (read, converted,
// cached, evicting the oldest) and a cache hit (moved to the end of the use order).
TEST(SampleOutOfMemory, EveryAllocationOfALoadMayFailWithoutHarm) {
    const Files files;
    const auto fresh_library = [&] {
        SampleLibrary library(48000);
        library.add_sample(files.converted, SampleCategory::User);
        library.add_sample(files.kept, SampleCategory::User);
        library.set_max_cache_size(1);
        EXPECT_TRUE(library.load("user:old").ok());
        return library;
    };
    SampleLibrary reference_library = fresh_library();
    const auto reference = reference_library.load("user:new");
    ASSERT_TRUE(reference.ok());
    const std::string loaded_state = describe(reference_library);
    const std::string hit_state = describe(fresh_library());

    std::set<std::string> texts;
    for (const bool every_later : {false, true}) {
        for (const std::string id : {"user:new", "user:old"}) {
            size_t index = 0;
            for (;; ++index) {
                SampleLibrary library = fresh_library();
                const std::string before = describe(library);
                const auto result =
                    load_failing_at(index, every_later, [&] { return library.load(id); });
                if (!result) break;
                if (result->ok()) {
                    // A failure absorbed on the way (a stream without its buffer) must still
                    // give the whole sample.
                    EXPECT_EQ(describe(library), id == "user:new" ? loaded_state : hit_state);
                    if (id == "user:new") {
                        EXPECT_EQ(result->value()->samples, reference.value()->samples);
                    }
                    continue;
                }
                texts.insert(result->error().display_text());
                EXPECT_EQ(describe(library), before) << id << ", allocation " << index;
            }
            if (id == "user:new") {
                EXPECT_GT(index, 10u) << "the load allocates";
            }
        }
    }
    for (const char* expected : {"Decode error: out of memory while loading the sample",
                                 "Resample error: out of memory while converting the sample rate",
                                 "Decode error: out of memory", "Resample error: out of memory"})
        EXPECT_TRUE(texts.contains(expected)) << expected;
}

// A heap that refuses large blocks, as a process limit does: the error says which step ran out,
// and the library caches nothing; once memory is there again the same file loads.
TEST(SampleOutOfMemory, ALargeAllocationThatFailsBecomesAnError) {
    TempFolder folder;
    // 100,000 samples at 11,025 Hz: 400 KB as floats, 1.7 MB at 48 kHz.
    const auto path = folder.write("long.wav", wav({.sample_rate = 11025}, pcm16(ramp(100'000))));
    struct Case {
        const char* what;
        uint32_t rate;
        size_t failing_bytes;
        const char* text;
    };
    const Case cases[] = {
        {"reading", 11025, 256 * 1024, "Decode error: out of memory while loading the sample"},
        {"converting", 48000, 1024 * 1024,
         "Resample error: out of memory while converting the sample rate"},
    };
    for (const Case& c : cases) {
        SampleLibrary library(c.rate);
        const std::string id = library.add_sample(path, SampleCategory::Factory);
        std::optional<LoadResult<SharedSample>> result;
        {
            const AllocationFailure failure = AllocationFailure::at_size(c.failing_bytes);
            result.emplace(library.load(id));
        }
        ASSERT_FALSE(result->ok()) << c.what;
        EXPECT_EQ(result->error().display_text(), c.text) << c.what;
        EXPECT_FALSE(library.is_cached(id)) << c.what;
        EXPECT_TRUE(library.recent().empty()) << c.what;
        EXPECT_FALSE(library.get_info(id)->loaded) << c.what;
        EXPECT_FALSE(library.get_info(id)->duration) << c.what;
        EXPECT_TRUE(library.load(id).ok()) << c.what;
    }

    // Samples already held, converted.
    const std::vector<float> held(100'000, 0.25f);
    const AllocationFailure failure = AllocationFailure::at_size(1024 * 1024);
    auto resampled = SampleLoader::resample(held, 11025, 48000);
    auto raw = SampleLoader{48000}.load_raw(held, 11025);
    ASSERT_FALSE(resampled.ok());
    EXPECT_EQ(resampled.error().display_text(),
              "Resample error: out of memory while converting the sample rate");
    ASSERT_FALSE(raw.ok());
    EXPECT_EQ(raw.error(), resampled.error());
}

} // namespace
