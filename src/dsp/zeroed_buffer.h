#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace quorvin::dsp {

// A fixed-size block of zero-initialised floats taken from calloc, with an
// optional number of spare floats past the end that `size` does not count.
//
// Unlike value-initialising a std::vector, calloc lets the OS hand out large
// blocks as untouched zero pages, so eight 7.7 MB delay lines cost no memory
// traffic until samples are actually written into them.
class ZeroedBuffer {
public:
    ZeroedBuffer() = default;

    explicit ZeroedBuffer(std::size_t size, std::size_t spare = 0)
        : data_(static_cast<float*>(std::calloc(size + spare, sizeof(float)))), size_(size) {
        if (data_ == nullptr && size + spare != 0) throw std::bad_alloc();
    }

    ZeroedBuffer(ZeroedBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

    ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    ZeroedBuffer(const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

    ~ZeroedBuffer() { std::free(data_); }

    std::size_t size() const { return size_; }
    float* data() { return data_; }
    const float* data() const { return data_; }
    float& operator[](std::size_t index) { return data_[index]; }
    float operator[](std::size_t index) const { return data_[index]; }

private:
    float* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace quorvin::dsp
