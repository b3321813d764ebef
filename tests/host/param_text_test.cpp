// Hosts hand a parameter's own text back to it (a user edits the text field, a validator checks
// the conversions). Every text the built Quorvin shows, through its CLAP entry (with the unit)
// and its VST3 entry (without it), must read back through the same entry as a value that shows
// the same text, whichever of the two forms is typed.

#include "host_fixture.h"
#include "text_sweep.h"

#include "params/quorvin_params.h"

#include <map>

namespace host_test {
namespace {

TEST(HostParamTexts, EveryShownTextReadsBackThroughBothStandards) {
    const Loaded clap = load(QUORVIN_CLAP_FILE);
    const Loaded vst3 = load(QUORVIN_VST3_BUNDLE);
    ASSERT_NE(clap.module, nullptr);
    ASSERT_NE(vst3.module, nullptr);
    const auto clap_instance = clap.create();
    const auto vst3_instance = vst3.create();
    ASSERT_NE(clap_instance, nullptr);
    ASSERT_NE(vst3_instance, nullptr);
    std::map<uint32_t, ParamInfo> clap_params;
    for (const ParamInfo& p : clap_instance->params())
        clap_params[p.id] = p;
    std::map<uint32_t, ParamInfo> vst3_params;
    for (const ParamInfo& p : vst3_instance->params())
        vst3_params[p.id] = p;

    // The plug-in's own parameter set says where each value format has its edges.
    quorvin::params::QuorvinParams reference;
    for (const fw::ParamEntry& entry : reference.param_map()) {
        const uint32_t id = fw::param_hash(entry.id);
        ASSERT_TRUE(clap_params.contains(id)) << entry.id;
        const ParamInfo& info = clap_params[id];
        const bool in_vst3 = vst3_params.contains(id);
        int failures = 0;
        for (const double n : quorvin::params_test::text_sweep_points(*entry.param, 200)) {
            // CLAP carries stepped values as plain whole numbers, VST3 everything normalised.
            // Stepped: the same step on both sides.
            const double clap_value =
                info.stepped ? std::round(info.min + n * (info.max - info.min)) : n;
            const double vst3_value =
                info.stepped ? (clap_value - info.min) / (info.max - info.min) : n;
            const auto clap_text = clap_instance->value_to_text(id, clap_value);
            ASSERT_TRUE(clap_text.has_value()) << entry.id;
            const auto vst3_text = in_vst3 ? vst3_instance->value_to_text(id, vst3_value)
                                           : std::optional<std::string>();
            ASSERT_EQ(vst3_text.has_value(), in_vst3) << entry.id;

            struct Side {
                const char* standard;
                const PluginInstance& instance;
                std::optional<std::string> shown;
            };
            for (const Side& side : {Side{"CLAP", *clap_instance, clap_text},
                                     Side{"VST3", *vst3_instance, vst3_text}}) {
                if (!side.shown) continue;
                for (const auto& typed : {clap_text, vst3_text}) {
                    if (!typed) continue;
                    const auto value = side.instance.text_to_value(id, *typed);
                    const auto again = value ? side.instance.value_to_text(id, *value)
                                             : std::optional<std::string>();
                    if (again != side.shown && ++failures <= 3)
                        ADD_FAILURE() << side.standard << " " << entry.id << ": \"" << *typed
                                      << "\" reads back as \"" << again.value_or("(refused)")
                                      << "\", shown as \"" << *side.shown << "\"";
                }
            }
        }
    }
}

} // namespace
} // namespace host_test
