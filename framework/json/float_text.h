#pragma once

#include <string>

namespace fw::json {

// The shortest decimal text that reads back as the same 32-bit float, with ".0" on whole
// numbers (3.0, 1000.0, -0.0) and an exponent only for very large or small magnitudes (1e-7,
// 1.5e20). Built by std::to_chars alone, so no process locale can put a comma into it.
// `value` must be finite.
std::string format_float(float value);

} // namespace fw::json
