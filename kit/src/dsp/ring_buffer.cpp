#include "dsp/ring_buffer.h"

#include <algorithm>

namespace pellmor::dsp {

void RingBuffer::set_delay(std::size_t samples) {
    delay = std::min(samples, buffer.size());
}

float RingBuffer::process(float input) {
    const std::size_t length = buffer.size();
    // `delay` and `write_pos` are plain fields: held to the buffer here as
    // well, so no value a caller stores can read or write outside it.
    const std::size_t d = std::min(delay, length);
    if (d == 0) return input;
    const std::size_t write = write_pos < length ? write_pos : 0;
    const std::size_t read = write >= d ? write - d : write + length - d;
    const float output = buffer[read];
    buffer[write] = input;
    write_pos = write + 1 == length ? 0 : write + 1;
    return output;
}

void RingBuffer::clear() {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    write_pos = 0;
}

void RingBuffer::resize(std::size_t length) {
    buffer.assign(length, 0.0f);
    write_pos = 0;
    delay = std::min(delay, length);
}

} // namespace pellmor::dsp
