/*
 * Moves host state through an IBStream in pieces of at most 4096 bytes, calling read or write
 * again until the stream reports its end or every byte is written.
 */
#include "stream_io.h"

#include <algorithm>

namespace fw::vst3 {

namespace {
constexpr int32_t piece_size = 4096;
// 16 MiB. A read that grows past this fails rather than keep allocating.
constexpr std::size_t max_state_size = 16u << 20;
} // namespace

std::optional<std::string> read_stream(IBStream* stream) {
    if (stream == nullptr) return std::nullopt;
    std::string bytes;
    char piece[piece_size];
    for (;;) {
        int32_t got = 0;
        if (stream->vtbl->read(stream, piece, piece_size, &got) != kResultOk) return std::nullopt;
        if (got < 0 || got > piece_size) return std::nullopt;
        bytes.append(piece, static_cast<std::size_t>(got));
        if (bytes.size() > max_state_size) return std::nullopt;
        // A read of zero bytes marks the end. A short nonzero read only loops for more.
        if (got == 0) return bytes;
    }
}

bool write_stream(IBStream* stream, std::string_view bytes) {
    if (stream == nullptr) return false;
    while (!bytes.empty()) {
        const auto want = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), piece_size));
        int32_t written = 0;
        if (stream->vtbl->write(stream, const_cast<char*>(bytes.data()), want, &written) !=
                kResultOk ||
            written <= 0 || written > want)
            return false;
        // Only the accepted bytes are dropped, so a partial write retries the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace fw::vst3
