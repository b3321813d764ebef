// Renders a short demo through the sound engine alone: a feedback network
// struck by the impulse exciter, with the LFO sweeping the node filters and
// the limiter on the output. Usage: quorvin_render <out.wav>
#include "wav_writer.h"

#include "dsp/exciter.h"
#include "dsp/lfo.h"
#include "dsp/limiter.h"
#include "dsp/network.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace quorvin::dsp;

// Shared by every processor and used for the length of the render and each note's start sample.
constexpr float sample_rate = 48000.0f;
constexpr int seconds = 6;

struct NoteEvent {
    float time_s;
    uint8_t note;
    float velocity;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.wav>\n", argv[0]);
        return 2;
    }

    auto network = std::make_unique<FeedbackNetwork>(1'920'000);
    Exciter exciter;
    Lfo lfo;
    Limiter limiter;

    network->set_sample_rate(sample_rate);
    exciter.set_sample_rate(sample_rate);
    limiter.set_sample_rate(sample_rate);
    lfo.sample_rate = sample_rate;
    network->reset();
    exciter.reset();

    network->set_num_nodes(6);
    network->set_stereo_spread(0.8f);
    network->feedback = 0.9f;
    network->damping = 0.02f;
    // Delay times in a loose harmonic series, so the network rings like a body.
    const float delay_ms[6] = {11.3f, 17.9f, 23.1f, 31.7f, 41.3f, 53.9f};
    const float cutoff[6] = {2400.0f, 3100.0f, 1800.0f, 4200.0f, 2700.0f, 1500.0f};
    for (std::size_t k = 0; k < 6; ++k) {
        Node& node = network->nodes[k];
        // Milliseconds become samples: 11.3 ms at 48000 Hz is 542.4 samples.
        node.delay.set_delay_samples(delay_ms[k] / 1000.0f * sample_rate);
        node.filter.mode = MultiModeFilter::LowPass;
        node.filter.set_cutoff(cutoff[k]);
        node.filter.set_resonance(0.3f);
        node.drive.drive_type = Drive::Soft;
        node.drive.amount = 0.1f;
        // +6 dB offsets the mesh's row sum of 0.5.
        node.set_output_gain(std::pow(10.0f, 6.0f / 20.0f));
    }

    exciter.source = Exciter::Impulse;
    exciter.level = 0.8f;
    exciter.pitch_track = true;
    exciter.impulse.resonance = 0.7f;
    exciter.set_impulse_decay(400.0f);
    exciter.velocity_sensitivity = 0.5f;

    lfo.shape = Lfo::Sine;
    lfo.frequency = 0.25f;

    // Notes must be sorted by time, because the loop below only moves forward through the list.
    const NoteEvent notes[] = {{0.0f, 57, 1.0f}, {0.5f, 64, 0.7f},  {1.0f, 60, 0.85f},
                               {1.5f, 67, 0.6f}, {2.0f, 45, 1.0f},  {2.25f, 52, 0.6f},
                               {2.5f, 57, 0.7f}, {2.75f, 64, 0.5f}, {3.0f, 72, 0.8f},
                               {3.5f, 69, 0.6f}, {4.0f, 45, 1.0f}};
    // About 3.98 times, applied before the limiter.
    const float output_gain = std::pow(10.0f, 12.0f / 20.0f); // +12 dB
    // Six seconds at 48000 Hz is 288000 frames, and twice as many interleaved samples are
    // reserved.
    const int total = seconds * static_cast<int>(sample_rate);
    std::vector<float> interleaved;
    interleaved.reserve(static_cast<std::size_t>(total) * 2);
    std::size_t next_note = 0;

    for (int n = 0; n < total; ++n) {
        const float time_s = static_cast<float>(n) / sample_rate;
        // Each note fires on the first sample whose time has reached its start, so the 0.5 s note
        // fires at sample 24000, and notes that share a start all fire on the same sample.
        while (next_note < std::size(notes) && notes[next_note].time_s <= time_s) {
            exciter.trigger_with_velocity_and_note(notes[next_note].velocity,
                                                   notes[next_note].note);
            ++next_note;
        }
        // The LFO sweeps every cutoff by up to an octave either way.
        const float sweep = std::exp2(lfo.process());
        for (std::size_t k = 0; k < 6; ++k)
            network->nodes[k].filter.set_cutoff(cutoff[k] * sweep);

        const float e = exciter.process();
        const StereoSample wet = network->process_with_exciter(0.0f, 0.0f, e, 0.6f);
        // Gain goes on before the limiter, so the limiter is what sets the output's peaks.
        const StereoSample out =
            limiter.process_stereo(output_gain * wet.left, output_gain * wet.right);
        interleaved.push_back(out.left);
        interleaved.push_back(out.right);
    }

    // A failed write gives exit code 1; wrong usage gives 2.
    if (!quorvin::render::write_wav_16(argv[1], interleaved, static_cast<unsigned>(sample_rate))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
