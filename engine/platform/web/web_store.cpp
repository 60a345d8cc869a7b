/*
 * Keeps ints and floats in memory and saves them as tagged text through a string_storage. The
 * constructor loads the entries under the prefix once; from then on reads and writes touch only
 * values_, and set() notes changed keys in dirty_. commit() encodes those keys and hands them
 * over, so a change that is never committed never reaches storage.
 */
#include "engine/platform/web/web_store.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine::platform {

namespace {

// Floats compare by their bits: the same NaN again is no change, -0 after 0 is one.
// (The browser's libc++ has no std::bit_cast.)
std::uint32_t float_bits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

// The tag keeps the type: the int 7 becomes "i:7" and the float 0.1 becomes "f:0.100000001".
std::string web_store::encode(const value& v) {
    if (!v.is_float) return "i:" + std::to_string(v.int_value);
    // Nine significant digits give the float back bit for bit; NaN keeps its bits in hex.
    if (std::isnan(v.float_value)) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v.float_value, sizeof bits);
        char text[16];
        std::snprintf(text, sizeof text, "f:nan%08x", bits);
        return text;
    }
    char text[32];
    std::snprintf(text, sizeof text, "f:%.9g", static_cast<double>(v.float_value));
    return text;
}

// The shortest valid text is a tag, a colon and one character. Parsing must use up the whole body,
// so "i:12x" is refused rather than read as 12.
std::optional<web_store::value> web_store::decode(std::string_view text) {
    if (text.size() < 3 || text[1] != ':') return std::nullopt;
    const std::string_view body = text.substr(2);
    const char* end = body.data() + body.size();
    value v;
    if (text[0] == 'i') {
        const auto r = std::from_chars(body.data(), end, v.int_value);
        if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
        return v;
    }
    if (text[0] != 'f') return std::nullopt;
    v.is_float = true;
    if (body.starts_with("nan")) {
        std::uint32_t bits = 0;
        const auto r = std::from_chars(body.data() + 3, end, bits, 16);
        // Eleven characters are "nan" plus exactly the eight hex digits that encode() writes.
        if (body.size() != 11 || r.ec != std::errc() || r.ptr != end) return std::nullopt;
        std::memcpy(&v.float_value, &bits, sizeof bits);
        // Bits of an ordinary number are refused here: "f:nan3f800000" would otherwise decode to
        // 1.0.
        if (!std::isnan(v.float_value)) return std::nullopt;
        return v;
    }
    const auto r = std::from_chars(body.data(), end, v.float_value);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

web_store::web_store(std::unique_ptr<string_storage> storage, report_fn report)
    : storage_(std::move(storage)), report_(std::move(report)) {
    for (const std::string& stored : storage_->keys()) {
        if (!stored.starts_with(prefix)) continue;  // another page's entry on the same origin
        const std::string key = stored.substr(prefix.size());
        const std::optional<std::string> text = storage_->get(stored);
        const std::optional<value> v = text ? decode(*text) : std::nullopt;
        if (!v) {
            // The key stays out of values_, so the next write counts as new, even a 0, and
            // replaces the bad text at commit.
            if (report_)
                report_("save: the stored value of \"" + key + "\" is unreadable (\"" + text.value_or("") +
                        "\"); it reads as 0 until it is written again");
            continue;
        }
        values_.emplace(key, *v);
    }
}

// A new key or a change of type always counts as a change. Only a key's presence in dirty_
// matters, not the bool, and setting the old value back before a commit leaves the key pending.
void web_store::set(std::string_view key, const value& v) {
    auto it = values_.find(key);
    if (it == values_.end())
        it = values_.emplace(std::string(key), v).first;
    else if (it->second.is_float == v.is_float &&
             (v.is_float ? float_bits(it->second.float_value) == float_bits(v.float_value)
                         : it->second.int_value == v.int_value))
        return;  // unchanged: nothing to write
    it->second = v;
    dirty_[it->first] = true;
}

void web_store::write_int(std::string_view key, int v) {
    set(key, {false, v, 0});
}
void web_store::write_float(std::string_view key, float v) {
    set(key, {true, 0, v});
}

// There is no conversion between types: a key last written as a float reads as 0 here, and
// read_float() treats ints likewise.
int web_store::read_int(std::string_view key) {
    const auto it = values_.find(key);
    return it == values_.end() || it->second.is_float ? 0 : it->second.int_value;
}

float web_store::read_float(std::string_view key) {
    const auto it = values_.find(key);
    return it == values_.end() || !it->second.is_float ? 0.0f : it->second.float_value;
}

void web_store::commit() {
    for (auto it = dirty_.begin(); it != dirty_.end();) {
        // at() finds every dirty key because set() fills values_ first and nothing is erased from
        // it. The value is read now, so several writes between commits cost one storage write.
        const value& v = values_.at(it->first);
        if (!storage_->set(std::string(prefix) + it->first, encode(v))) {
            if (!refused_reported_ && report_)
                report_(
                    "save: the browser refused to store \"" + it->first +
                    "\" (storage full or switched off); progress is kept in memory and written again later");
            refused_reported_ = true;
            // Stopping at the first refusal leaves this key and those after it pending; the ones
            // before it are already stored and erased.
            return;
        }
        it = dirty_.erase(it);
    }
    // Reached only when nothing is pending any more, so recovery is reported once, after the whole
    // backlog is stored.
    if (refused_reported_ && report_) report_("save: the browser stores the progress again");
    refused_reported_ = false;
}

// Built from memory, so values not yet committed are included.
std::map<std::string, int> web_store::all_ints() const {
    std::map<std::string, int> out;
    for (const auto& [k, v] : values_)
        if (!v.is_float) out.emplace(k, v.int_value);
    return out;
}

std::map<std::string, float> web_store::all_floats() const {
    std::map<std::string, float> out;
    for (const auto& [k, v] : values_)
        if (v.is_float) out.emplace(k, v.float_value);
    return out;
}

}  // namespace engine::platform
