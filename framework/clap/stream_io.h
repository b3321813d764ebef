#pragma once

#include "clap/abi.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fw::clap {

// Hosts' streams may move fewer bytes per call than asked; these loop until done.

// False when the stream reports an error or stops accepting bytes.
bool write_all(const clap_ostream_t* stream, std::string_view bytes);

// Reads until the end of the stream. False on a stream error or when more than `limit` bytes
// arrive (a corrupt host stream must not exhaust memory).
bool read_all(const clap_istream_t* stream, std::string& out, size_t limit = size_t{64} << 20);

} // namespace fw::clap
