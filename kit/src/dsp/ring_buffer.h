#pragma once

#include <cstddef>
#include <vector>

namespace pellmor::dsp {

// A delay line of whole samples: each output is the input of `delay` calls
// earlier (0 before anything was written that far back).
struct RingBuffer {
    std::vector<float> buffer; // the delay memory; its size is the buffer length
    std::size_t write_pos = 0; // where the next input goes
    std::size_t delay = 0;     // in samples, never above the length

    // Zero-filled, delayed by its whole length.
    explicit RingBuffer(std::size_t length) : buffer(length, 0.0f), delay(length) {}

    void set_delay(std::size_t samples);
    // One step: reads the delayed sample, then writes `input` in its place
    // in the cycle. A delay or a length of 0 passes the input straight through.
    float process(float input);
    // Silence, writing from the start again; the delay stays.
    void clear();
    // A new length, all silent (nothing old is kept); the delay is held to it.
    void resize(std::size_t length);
};

} // namespace pellmor::dsp
