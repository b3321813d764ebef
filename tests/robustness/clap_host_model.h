#pragma once

// A CLAP host for abuse tests: host record, output event list and state streams that can be
// told to misbehave the ways real hosts' objects do (short transfers, errors, lies).

#include "clap/abi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace robustness {

using namespace fw::clap;

struct ClapHost {
    ClapHost() {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "abuse host";
        host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<ClapHost*>(h->host_data);
            return id != nullptr && std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &self->params : nullptr;
        };
        host.request_restart = host.request_process =
            host.request_callback = [](const clap_host_t*) {};
        params.rescan = [](const clap_host_t*, uint32_t) {};
        params.clear = [](const clap_host_t*, clap_id, uint32_t) {};
        params.request_flush = [](const clap_host_t*) {};
    }
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    clap_host_t host{};
    clap_host_params_t params{};
};

// Collects what the plug-in pushes; a full list refuses.
struct ClapOutEvents {
    ClapOutEvents() {
        list.ctx = this;
        list.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
            auto* self = static_cast<ClapOutEvents*>(l->ctx);
            if (self->refuse || e == nullptr) return false;
            if (e->type == CLAP_EVENT_PARAM_VALUE && e->size >= sizeof(clap_event_param_value_t))
                self->values.push_back(*reinterpret_cast<const clap_event_param_value_t*>(e));
            else
                ++self->others;
            return true;
        };
        values.reserve(4096);
    }
    ClapOutEvents(const ClapOutEvents&) = delete;
    ClapOutEvents& operator=(const ClapOutEvents&) = delete;

    clap_output_events_t list{};
    bool refuse = false;
    std::vector<clap_event_param_value_t> values;
    int others = 0;
};

// Takes at most `max_piece` bytes per call (0: all); fails once `fail_at` bytes are in.
struct ClapOutStream {
    ClapOutStream() {
        stream.ctx = this;
        stream.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<ClapOutStream*>(s->ctx);
            if (self->bytes.size() >= self->fail_at) return self->stall ? 0 : -1;
            uint64_t n = self->max_piece > 0 ? std::min<uint64_t>(size, self->max_piece) : size;
            n = std::min<uint64_t>(n, self->fail_at - self->bytes.size());
            self->bytes.append(static_cast<const char*>(buffer), n);
            return static_cast<int64_t>(n);
        };
    }
    ClapOutStream(const ClapOutStream&) = delete;
    ClapOutStream& operator=(const ClapOutStream&) = delete;

    clap_ostream_t stream{};
    std::string bytes;
    uint64_t max_piece = 0;
    uint64_t fail_at = UINT64_MAX;
    bool stall = false; // at the failure point: report 0 bytes taken instead of an error
};

// Gives at most `max_piece` bytes per call (0: as asked); an error once `fail_at` bytes are
// out; `overstate` claims one byte more than was asked for.
struct ClapInStream {
    explicit ClapInStream(std::string content) : bytes(std::move(content)) {
        stream.ctx = this;
        stream.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<ClapInStream*>(s->ctx);
            if (self->position >= self->fail_at) return -1;
            uint64_t n = std::min<uint64_t>(size, self->bytes.size() - self->position);
            if (self->max_piece > 0) n = std::min<uint64_t>(n, self->max_piece);
            if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
            self->position += n;
            return self->overstate && n > 0 ? static_cast<int64_t>(size + 1)
                                            : static_cast<int64_t>(n);
        };
    }
    ClapInStream(const ClapInStream&) = delete;
    ClapInStream& operator=(const ClapInStream&) = delete;

    clap_istream_t stream{};
    std::string bytes;
    size_t position = 0;
    uint64_t max_piece = 0;
    uint64_t fail_at = UINT64_MAX;
    bool overstate = false;
};

// An event record as a host may lay one out: any header, then room that the plug-in may read
// for the largest core event, so a record claiming a short size is never read past its end.
struct RawClapEvent {
    clap_event_header_t header;
    unsigned char body[112];
};

} // namespace robustness
