#pragma once

// Host-side event lists for driving a CLAP plug-in in tests.

#include "clap_event_list.h"

#include "clap/abi.h"

#include <vector>

namespace clap_test {

using namespace fw::clap;

using InputEvents = quorvin::host::ClapEventList;

// Keeps the parameter value events a plug-in reports, and every value and gesture event in order.
// `accept` limits how many more events are taken (negative: any); `refuse` takes none.
class OutputEvents {
public:
    struct Edit {
        uint16_t type;
        clap_id param_id;
        double value;
    };

    OutputEvents() {
        list_.ctx = this;
        list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* h) {
            auto* self = static_cast<OutputEvents*>(l->ctx);
            if (self->refuse || self->accept == 0) return false;
            if (self->accept > 0) --self->accept;
            if (h->type == CLAP_EVENT_PARAM_VALUE && self->values.size() < self->values.capacity())
                self->values.push_back(*reinterpret_cast<const clap_event_param_value_t*>(h));
            if (self->edits.size() < self->edits.capacity()) {
                if (h->type == CLAP_EVENT_PARAM_VALUE) {
                    const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(h);
                    self->edits.push_back({h->type, e.param_id, e.value});
                } else if (h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                           h->type == CLAP_EVENT_PARAM_GESTURE_END) {
                    const auto& e = *reinterpret_cast<const clap_event_param_gesture_t*>(h);
                    self->edits.push_back({h->type, e.param_id, 0.0});
                }
            }
            return true;
        };
        values.reserve(1024);
        edits.reserve(4096);
    }
    OutputEvents(const OutputEvents&) = delete;
    const clap_output_events_t* get() const { return &list_; }

    std::vector<clap_event_param_value_t> values;
    std::vector<Edit> edits;
    bool refuse = false;
    int accept = -1;

private:
    clap_output_events_t list_{};
};

} // namespace clap_test
