/*
 * Checks and escapes store keys, and keeps settings in memory in two maps, one for ints and one
 * for floats. Both writes validate the key first, so a bad one throws before either map changes,
 * then remove it from the other map, so the latest write decides the key's type. Reads skip
 * validation, since a malformed key is simply not found. Validation and escaping share one UTF-8
 * decoder and thus agree on which bytes are well formed.
 */
#include <cstdint>
#include <cstdio>

#include "engine/store/store.h"

namespace engine {

namespace {

// Length of the UTF-8 sequence starting at `at` and its code point, or 0 when the bytes
// there are not one well-formed sequence (overlong, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8_sequence(std::string_view text, std::size_t at, std::uint32_t& code) {
    // `at` must lie inside the text. On a return of 0, `code` may hold a partial value, so use it
    // only when the length is not 0.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2, code = lead & 0x1f, lowest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, code = lead & 0x0f, lowest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, code = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    // `lowest` catches overlong forms: C1 81 decodes to 0x41, below the 0x80 a two-byte sequence
    // must reach.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

bool is_control(std::uint32_t code) {
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

}  // namespace

void check_store_key(std::string_view key) {
    // Only the first 64 bytes are quoted. If that cuts a character in half, escaped_key shows its
    // leftover bytes as hex.
    if (std::string problem = key_problem(key); !problem.empty())
        throw bad_key_error("bad store key \"" + escaped_key(key.substr(0, 64)) +
                            (key.size() > 64 ? "..." : "") + "\": " + problem);
}

std::string key_problem(std::string_view key) {
    if (key.empty()) return "it is empty";
    // Tested before the scan, so an oversized key is refused without being decoded.
    if (key.size() > max_key_bytes)
        return "it is " + std::to_string(key.size()) + " bytes long, more than " +
               std::to_string(max_key_bytes);
    for (std::size_t at = 0; at < key.size();) {
        std::uint32_t code = 0;
        const std::size_t n = utf8_sequence(key, at, code);
        if (n == 0) return "byte " + std::to_string(at) + " is not valid UTF-8";
        if (is_control(code)) return "byte " + std::to_string(at) + " is a control character";
        at += n;
    }
    return {};
}

std::string escaped_key(std::string_view key) {
    std::string out;
    for (std::size_t at = 0; at < key.size();) {
        std::uint32_t code = 0;
        const std::size_t n = utf8_sequence(key, at, code);
        // Backslashes are escaped too; otherwise a key containing the literal text \x0a would look
        // the same as one containing a newline.
        if (n > 0 && !is_control(code) && code != '\\') {
            out.append(key.substr(at, n));
            at += n;
            continue;
        }
        if (n == 1 && code == '\\') {
            out += "\\\\";
        } else {
            // A control character or a byte that starts no valid sequence: one byte at a time.
            for (std::size_t i = 0; i < (n > 0 ? n : 1); ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(key[at + i]));
                out += hex;
            }
        }
        // Advances by at least one byte, so invalid input cannot stall the loop. A two-byte
        // control such as U+0085 comes out as \xc2\x85.
        at += n > 0 ? n : 1;
    }
    return out;
}

void memory_store::write_int(std::string_view key, int value) {
    check_store_key(key);
    if (const auto it = floats_.find(key); it != floats_.end()) floats_.erase(it);
    ints_[std::string(key)] = value;
}

void memory_store::write_float(std::string_view key, float value) {
    check_store_key(key);
    if (const auto it = ints_.find(key); it != ints_.end()) ints_.erase(it);
    floats_[std::string(key)] = value;
}

// A key last written as a float is absent from this map and reads 0, like one never written.
int memory_store::read_int(std::string_view key) {
    const auto it = ints_.find(key);
    return it == ints_.end() ? 0 : it->second;
}

float memory_store::read_float(std::string_view key) {
    const auto it = floats_.find(key);
    return it == floats_.end() ? 0.0f : it->second;
}

}  // namespace engine
