// Quorvin's built libraries as hosts load them: a note and a parameter change at one sample
// sound the same whichever the host listed first, and the same under CLAP and VST3. The change
// acts first, so the note plays with the new value.
#include "host_fixture.h"

#include "params/param_map.h"

#include <algorithm>
#include <string>
#include <vector>

namespace host_test {
namespace {

constexpr double sample_rate = 48000.0;
constexpr uint32_t block_size = 256;
// Long enough for the ping to come round the network's delays.
constexpr uint64_t frames = 48000;

float peak(const RenderResult& r, size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, r.left.size()); ++i)
        p = std::max({p, std::fabs(r.left[i]), std::fabs(r.right[i])});
    return p;
}

// A note-on at `frame` and, at the same frame, the exciter switched from its silent default to
// the impulse: heard only when the switch comes first. `note_first` lists the note first.
RenderResult render_switch_and_note(const std::string& path, uint32_t frame, bool note_first) {
    const Loaded loaded = load(path);
    if (!loaded.module) return {};
    auto instance = loaded.create();
    EXPECT_NE(instance, nullptr) << path;
    if (!instance) return {};
    const uint32_t source = fw::param_hash("exc_source");
    const auto impulse = instance->text_to_value(source, "Impulse");
    EXPECT_TRUE(impulse.has_value()) << path;
    if (!impulse) return {};

    HostEvent note;
    note.kind = HostEvent::Kind::NoteOn;
    note.frame = frame;
    note.key = 60;
    note.velocity = 1.0;
    HostEvent change;
    change.kind = HostEvent::Kind::Param;
    change.frame = frame;
    change.param_id = source;
    change.value = *impulse;

    RenderSettings settings;
    settings.frames = frames;
    settings.block_size = block_size;
    settings.events = note_first ? std::vector{note, change} : std::vector{change, note};
    EXPECT_TRUE(instance->activate(sample_rate, block_size)) << path;
    RenderResult result = render(*instance, settings);
    instance->deactivate();
    EXPECT_TRUE(result.ok) << path;
    return result;
}

TEST(SameSampleEvents, TheChangeActsBeforeTheNoteInEitherOrderUnderBothStandards) {
    const std::string files[] = {QUORVIN_CLAP_FILE, QUORVIN_VST3_BUNDLE};
    // Inside a block (where the change cuts it) and at a block's first sample.
    for (const uint32_t frame : {100u, block_size}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const RenderResult reference = render_switch_and_note(files[0], frame, false);
        ASSERT_EQ(reference.left.size(), frames);
        EXPECT_EQ(peak(reference, 0, frame), 0.0f) << "nothing before the note";
        EXPECT_GT(peak(reference, frame, frames), 1e-3f) << "the note sounds through the impulse";
        for (const std::string& file : files) {
            for (const bool note_first : {false, true}) {
                SCOPED_TRACE(file + (note_first ? ", note listed first" : ", change listed first"));
                const RenderResult result = render_switch_and_note(file, frame, note_first);
                EXPECT_EQ(result.left, reference.left);
                EXPECT_EQ(result.right, reference.right);
            }
        }
    }
}

} // namespace
} // namespace host_test
