#pragma once

namespace fw {

class Param;

// The host context handed to the editor and to preset loading: every change is one plain set of
// a normalised value, reported to the host, without gestures. Hosts and tests provide their own.
class ParamSetter {
public:
    virtual void set_normalized(const Param& param, double normalized) = 0;

protected:
    ~ParamSetter() = default;
};

} // namespace fw
