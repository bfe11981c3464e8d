// Console trace lines of the check: a fixed label followed by values in free format.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/text.hpp"

namespace rg_check {

inline void trace_put(std::ostringstream& os, bool v) { os << ' ' << (v ? 'T' : 'F'); }
inline void trace_put(std::ostringstream& os, std::string_view v) { os << ' ' << v; }
inline void trace_put(std::ostringstream& os, const std::string& v) { os << ' ' << v; }
inline void trace_put(std::ostringstream& os, const char* v) { os << ' ' << v; }
template <class T>
    requires std::is_arithmetic_v<T>
void trace_put(std::ostringstream& os, T v) {
    os << ' ' << v;
}

// One console line: the label, then each value after a blank.
template <class... T>
void trace(std::string_view label, const T&... values) {
    std::ostringstream os;
    os.precision(9);
    os << label;
    (trace_put(os, values), ...);
    console_free(os.str());
}

}  // namespace rg_check
