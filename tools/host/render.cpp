/*
 * Fills the output buffers with the chosen input signal, then calls the plug-in one block at a
 * time with output pointers straight into those buffers, so the result replaces the input where it
 * lies. Events are sorted by frame, stably so that equal frames keep their given order, and each
 * goes to the block that contains it with its frame made relative to that block.
 */
#include "render.h"

#include <algorithm>
#include <random>

namespace quorvin::host {

RenderResult render(PluginInstance& instance, const RenderSettings& settings) {
    RenderResult result;
    result.left.assign(settings.frames, 0.0f);
    result.right.assign(settings.frames, 0.0f);
    if (settings.input == InputSignal::Impulse && settings.frames > 0)
        result.left[0] = result.right[0] = 1.0f;
    if (settings.input == InputSignal::Noise) {
        // A fixed seed gives the same noise on every run.
        std::minstd_rand noise(12345);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (uint64_t i = 0; i < settings.frames; ++i) {
            result.left[i] = dist(noise);
            result.right[i] = dist(noise);
        }
    }

    std::vector<HostEvent> events = settings.events;
    std::stable_sort(events.begin(), events.end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.frame < b.frame; });

    // The fallback seed only lets the generator be built; it is drawn from only when a seed is
    // set.
    std::minstd_rand block_random(settings.random_block_seed.value_or(1));
    const uint32_t max_block = std::max<uint32_t>(settings.block_size, 1);
    std::uniform_int_distribution<uint32_t> block_length(1, max_block);

    std::vector<float> in_l(max_block), in_r(max_block);
    std::vector<HostEvent> block_events;
    size_t next_event = 0;
    uint64_t position = 0;
    while (position < settings.frames) {
        // The fixed or random length is cut to the frames left: 1000 frames at block size 512 give
        // blocks of 512 and 488.
        const uint32_t length = static_cast<uint32_t>(
            std::min<uint64_t>(settings.random_block_seed ? block_length(block_random) : max_block,
                               settings.frames - position));
        block_events.clear();
        while (next_event < events.size() && events[next_event].frame < position + length) {
            HostEvent e = events[next_event++];
            // Example: a block starting at 512 receives an event at frame 700 as frame 188; the
            // clamp keeps the subtraction from wrapping below zero.
            e.frame = static_cast<uint32_t>(e.frame > position ? e.frame - position : 0);
            block_events.push_back(e);
        }
        // Separate input buffers, so the plug-in's in-place handling is exercised too.
        std::copy_n(result.left.begin() + position, length, in_l.begin());
        std::copy_n(result.right.begin() + position, length, in_r.begin());
        const float* input[2] = {in_l.data(), in_r.data()};
        float* output[2] = {result.left.data() + position, result.right.data() + position};
        AudioBlock block;
        block.input = input;
        block.output = output;
        block.frames = length;
        block.events = block_events;
        block.tempo = settings.tempo;
        // A failed block marks the result, but rendering continues to the end.
        if (!instance.process(block)) result.ok = false;
        position += length;
    }
    return result;
}

} // namespace quorvin::host
