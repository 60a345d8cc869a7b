// The C++20 library pieces that libc++ 14 (emscripten 3.1.6) lacks and the tree uses:
// std::bit_cast and std::from_chars for float and double. Included first in every file of
// the browser build (cmake/web.cmake); the desktop build never sees it.
#pragma once
#ifdef __cplusplus
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

namespace starward_compat {
// std::from_chars's rules for general floating-point text: no leading space or '+', no
// hexadecimal, "inf"/"nan" allowed; out-of-range leaves the value alone.
template <class T>
from_chars_result parse_floating(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const bool digit_or_dot = p != last && ((*p >= '0' && *p <= '9') || *p == '.');
    const bool word = p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
    if (!digit_or_dot && !word) return {first, errc::invalid_argument};
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x1p3" is the number 0 followed by "x1p3" in the general format.
        value = *first == '-' ? T(-0.0) : T(0.0);
        return {p + 1, errc()};
    }
    const string text(first, last);
    char* end = nullptr;
    errno = 0;
    T parsed;
    if constexpr (is_same_v<T, float>)
        parsed = strtof(text.c_str(), &end);
    else
        parsed = strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = parsed;
    return {stop, errc()};
}
}  // namespace starward_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return starward_compat::parse_floating(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return starward_compat::parse_floating(first, last, value);
}

}  // namespace std
#endif
