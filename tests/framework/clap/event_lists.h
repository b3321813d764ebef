#pragma once

// Host-side event lists for driving a CLAP plug-in in tests.

#include "clap_event_list.h"

#include "clap/abi.h"

#include <vector>

namespace clap_test {

using namespace fw::clap;

using InputEvents = quorvin::host::ClapEventList;

// Keeps the parameter value events a plug-in reports.
class OutputEvents {
public:
    OutputEvents() {
        list_.ctx = this;
        list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* h) {
            auto* self = static_cast<OutputEvents*>(l->ctx);
            if (self->refuse) return false;
            if (h->type == CLAP_EVENT_PARAM_VALUE && self->values.size() < self->values.capacity())
                self->values.push_back(*reinterpret_cast<const clap_event_param_value_t*>(h));
            return true;
        };
        values.reserve(1024);
    }
    OutputEvents(const OutputEvents&) = delete;
    const clap_output_events_t* get() const { return &list_; }

    std::vector<clap_event_param_value_t> values;
    bool refuse = false;

private:
    clap_output_events_t list_{};
};

} // namespace clap_test
