#pragma once

// What a host makes of the edits a plug-in reports, in the order they come: per parameter, a
// gesture begins, carries values and ends. Anything else is a fault a host would trip over: a
// begin inside an open gesture, a value or an end outside one. Hosts record touch automation only
// from values inside a gesture, and a gesture never ended leaves the host's lane held.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvin::host {

class GestureLedger {
public:
    enum class Kind { Begin, Value, End };
    struct Counts {
        int begins = 0;
        int values = 0;
        int ends = 0;
    };

    void add(Kind kind, uint32_t id) {
        Counts& counts = counts_[id];
        const bool was_open = open_.count(id) != 0;
        switch (kind) {
        case Kind::Begin:
            ++counts.begins;
            if (was_open) faults_.push_back("a second begin of " + std::to_string(id));
            open_.insert(id);
            break;
        case Kind::Value:
            ++counts.values;
            if (!was_open) faults_.push_back("a value of " + std::to_string(id) + " outside");
            break;
        case Kind::End:
            ++counts.ends;
            if (!was_open) faults_.push_back("an end of " + std::to_string(id) + " never begun");
            open_.erase(id);
            break;
        }
    }

    Counts counts(uint32_t id) const {
        const auto it = counts_.find(id);
        return it != counts_.end() ? it->second : Counts{};
    }
    const std::set<uint32_t>& open() const { return open_; }
    const std::vector<std::string>& faults() const { return faults_; }
    void clear() { *this = GestureLedger{}; }

private:
    std::map<uint32_t, Counts> counts_;
    std::set<uint32_t> open_;
    std::vector<std::string> faults_;
};

} // namespace quorvin::host
