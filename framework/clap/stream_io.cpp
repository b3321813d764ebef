/*
 * Wraps host stream callbacks in loops that keep calling until the whole payload has been written
 * or the stream reports its end.
 */
#include "clap/stream_io.h"

namespace fw::clap {

bool write_all(const clap_ostream_t* stream, std::string_view bytes) {
    if (stream == nullptr || stream->write == nullptr) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const int64_t written = stream->write(stream, bytes.data() + done, bytes.size() - done);
        // Zero is treated as failure along with negatives; otherwise a stream that accepts nothing
        // would loop forever.
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

bool read_all(const clap_istream_t* stream, std::string& out, size_t limit) {
    if (stream == nullptr || stream->read == nullptr) return false;
    out.clear();
    char chunk[4096];
    for (;;) {
        const int64_t got = stream->read(stream, chunk, sizeof chunk);
        // A read of zero bytes marks the end of the stream.
        if (got == 0) return true;
        // A count larger than the chunk is taken as a stream error.
        if (got < 0 || static_cast<uint64_t>(got) > sizeof chunk) return false;
        // The size is checked before appending, so the total never goes over `limit`.
        if (out.size() + static_cast<size_t>(got) > limit) return false;
        out.append(chunk, static_cast<size_t>(got));
    }
}

} // namespace fw::clap
