// A host sets parameter values, reads them back, saves the state, loads it into a fresh instance
// and expects every value it reads there to be exactly the one it read before (clap-validator's
// state reproducibility checks do this with random values, set through the process call's
// event queue and through the parameter flush). Through the built Quorvin, both standards.

#include "host_fixture.h"

#include <iomanip>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace host_test {
namespace {

constexpr double sample_rate = 48000.0;
constexpr uint32_t block_frames = 256;

enum class Path { Queue, Flush };

struct Standard {
    const char* name;
    const char* file;
    bool stepped_in_steps; // CLAP hosts set stepped values as whole numbers, VST3 normalised
};

const Standard standards[] = {
    {"CLAP", QUORVIN_CLAP_FILE, true},
    {"VST3", QUORVIN_VST3_BUNDLE, false},
};

// Values a validator draws: anywhere in the range, with the range's ends, values a hair inside
// them and the defaults mixed in. Seed 0 sets nothing, so the defaults go through as they are.
std::vector<ParamChange> random_values(const std::vector<ParamInfo>& params, bool stepped_in_steps,
                                       uint64_t seed) {
    std::vector<ParamChange> values;
    if (seed == 0) return values;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const ParamInfo& p : params) {
        double n = unit(random);
        if (unit(random) < 0.2) {
            const double edges[] = {0.0, 1.0, 0.000124, 1e-9, 1.0 - 1e-9};
            n = edges[random() % std::size(edges)];
        }
        double value = p.min + n * (p.max - p.min);
        // Now and then a stepped value between steps: the plug-in takes the nearest.
        if (p.stepped && stepped_in_steps && unit(random) < 0.8) value = std::round(value);
        if (unit(random) < 0.05) value = p.default_value;
        values.push_back({p.id, value});
    }
    return values;
}

std::map<uint32_t, double> read_all(const PluginInstance& instance,
                                    const std::vector<ParamInfo>& params) {
    std::map<uint32_t, double> values;
    for (const ParamInfo& p : params)
        values[p.id] = instance.param_value(p.id).value_or(-1.0);
    return values;
}

// Sets `values` on an instance: inactive through the flush (CLAP) or the controller (VST3);
// processing, through the next block's events.
void set_all(PluginInstance& instance, const std::vector<ParamChange>& values, Path path) {
    for (const ParamChange& change : values)
        instance.set_param(change.id, change.value);
    if (path == Path::Queue) {
        std::vector<float> left(block_frames), right(block_frames);
        float* out[2] = {left.data(), right.data()};
        ASSERT_TRUE(instance.process({nullptr, out, block_frames, {}, {}}));
    }
}

// Compares the values read before and after, naming the first few that differ.
void expect_same_values(const std::map<uint32_t, double>& before,
                        const std::map<uint32_t, double>& after,
                        const std::vector<ParamInfo>& params, const std::string& where) {
    int failures = 0;
    for (const ParamInfo& p : params) {
        const double a = before.at(p.id);
        const double b = after.at(p.id);
        if (a != b && ++failures <= 4)
            ADD_FAILURE() << where << ": " << p.module << " " << p.name << " reads "
                          << std::setprecision(17) << a << ", then " << b;
    }
    EXPECT_EQ(failures, 0) << where;
}

TEST(HostStateReproducibility, ValuesSetReadTheSameAfterAFreshInstanceLoadsTheirState) {
    for (const Standard& standard : standards) {
        const Loaded module = load(standard.file);
        ASSERT_NE(module.module, nullptr);
        for (const Path path : {Path::Queue, Path::Flush}) {
            for (uint64_t seed = 0; seed < 100; ++seed) {
                const std::string where = std::string(standard.name) +
                                          (path == Path::Queue ? " queue" : " flush") + " seed " +
                                          std::to_string(seed);
                const auto first = module.create();
                ASSERT_NE(first, nullptr) << where;
                const std::vector<ParamInfo> params = first->params();
                ASSERT_EQ(params.size(), 121u) << where;
                if (path == Path::Queue) {
                    ASSERT_TRUE(first->activate(sample_rate, block_frames)) << where;
                }
                set_all(*first, random_values(params, standard.stepped_in_steps, seed), path);
                const auto before = read_all(*first, params);
                if (seed == 0) {
                    // A fresh instance reads the defaults it reports.
                    std::map<uint32_t, double> defaults;
                    for (const ParamInfo& p : params)
                        defaults[p.id] = p.default_value;
                    expect_same_values(defaults, before, params, where + " defaults");
                }
                const auto state = first->save_state();
                ASSERT_TRUE(state.has_value()) << where;

                const auto second = module.create();
                ASSERT_NE(second, nullptr) << where;
                ASSERT_TRUE(second->load_state(*state)) << where;
                expect_same_values(before, read_all(*second, params), params, where);
                EXPECT_EQ(second->save_state(), state) << where;

                // A host that sets what it read (a recorded automation, an echo) moves nothing:
                // the same values, and the same state where they were set. (A default that no
                // normalised value leads back to, 2000 Hz, moves to its neighbour that does,
                // which reads the same.)
                std::vector<ParamChange> echoes;
                for (const auto& [id, value] : before)
                    echoes.push_back({id, value});
                set_all(*second, echoes, Path::Flush);
                expect_same_values(before, read_all(*second, params), params, where + " echoed");
                if (seed != 0) {
                    EXPECT_EQ(second->save_state(), state) << where << " echoed";
                }
            }
        }
    }
}

} // namespace
} // namespace host_test
