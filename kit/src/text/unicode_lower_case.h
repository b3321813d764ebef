#pragma once

#include <string>
#include <string_view>

namespace pellmor::text {

// The Unicode full lower-case mapping of UTF-8 text in the root locale, whatever the user's own
// locale is: the key of case-blind sorting and searching. Ill-formed UTF-8 is read with U+FFFD
// in place of each bad sequence.
std::string unicode_lower_case(std::string_view text);

} // namespace pellmor::text
