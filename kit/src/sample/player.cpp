/*
 * Each of the loading calls and clear_sample ends in load_sample_arc, which swaps the shared
 * sample and rewinds to a stopped state, while start rewinds and takes the current gain. process
 * then walks the sample one index per call at that gain until it runs out.
 */
#include "sample/player.h"

#include <algorithm>
#include <cmath>

namespace pellmor::sample {

void SamplePlayer::load_sample(LoadedSample loaded) {
    load_sample_arc(std::make_shared<const LoadedSample>(std::move(loaded)));
}

void SamplePlayer::load_sample_arc(std::shared_ptr<const LoadedSample> shared) {
    sample = std::move(shared);
    playing = false;
    position = 0;
}

void SamplePlayer::clear_sample() {
    load_sample_arc(nullptr);
}

void SamplePlayer::set_level_db(float db) {
    if (std::isnan(db)) return; // no level to clamp to: keep the current one
    level_db = std::clamp(db, -60.0f, 12.0f);
    // Example: -6 dB gives 10^(-0.3), about 0.501. The floor of -60 dB is full silence rather than
    // about 0.001.
    gain = level_db <= -60.0f ? 0.0f : std::pow(10.0f, level_db / 20.0f);
}

void SamplePlayer::start() {
    position = 0;
    playing = true;
    playback_gain = gain;
}

float SamplePlayer::process() {
    if (!playing) return 0.0f;
    // This also covers an empty or cleared sample: start on it still stops on the first call.
    if (!sample || position >= sample->samples.size()) {
        playing = false;
        return 0.0f;
    }
    const float out = sample->samples[position] * playback_gain;
    if (++position == sample->samples.size()) playing = false;
    return out;
}

} // namespace pellmor::sample
