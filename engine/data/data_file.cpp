/*
 * Reads JSON and hands it out through checked accessors, so that bad content ends in a data_error
 * naming the source, the entry and the problem. Text is parsed whole while a json_path_tracker
 * follows the parser, which gives a number that overflows during parsing a path too. After that,
 * each data_node carries its file name and path, and looking up a key or listing items extends the
 * path for the child. Type, range and size are checked when a value is read, not at load.
 * unique_names uses the same paths to report names claimed twice.
 */
#include "engine/data/data_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Default stream formatting keeps range messages short: 0.25 prints as 0.25 and 1e7 as 1e+07, with
// at most six significant digits.
std::string format_number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

nlohmann::json data_node::load_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw data_error(path, "", "cannot be opened");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse_text(buffer.str(), path);
}

void json_path_tracker::on_key(std::string key) {
    if (!levels_.empty()) levels_.back().key = std::move(key);
}

// Keeps one level per open object or list. A container's end first pops its own level and then,
// like a plain value, counts as one finished element of the list around it. For
// {"waves":[5,{"hp":1e999}]}, the 5 moves the index to 1, the inner object adds a level with key
// hp, and the overflow is reported at waves[1].hp.
void json_path_tracker::on_structure(nlohmann::json::parse_event_t event) {
    using ev = nlohmann::json::parse_event_t;
    switch (event) {
        case ev::object_start:
            levels_.push_back({false, 0, {}});
            return;
        case ev::array_start:
            levels_.push_back({true, 0, {}});
            return;
        case ev::object_end:
        case ev::array_end:
            if (!levels_.empty()) levels_.pop_back();
            break;
        default:
            break;  // a plain value ended
    }
    // The value that just ended was one element of the enclosing list.
    if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
}

std::string json_path_tracker::path() const {
    std::string out;
    for (const auto& l : levels_) {
        if (l.array) {
            out += '[';
            out += std::to_string(l.index);
            out += ']';
        } else if (!l.key.empty()) {
            if (!out.empty()) out += '.';
            out += l.key;
        }
    }
    return out;
}

// Only a number out of range gets a path, since its text is well formed and the tracker stands at
// the value. For other failures the entry stays empty and the library's message describes the
// problem.
json_failure describe_json_failure(const nlohmann::json::exception& e, const json_path_tracker& at) {
    if (dynamic_cast<const nlohmann::json::out_of_range*>(&e)) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'": keep what
        // follows the library's tag.
        std::string what = e.what();
        if (const auto tag = what.find("] "); tag != std::string::npos) what = what.substr(tag + 2);
        return {at.path(), "is out of range (" + what + ")"};
    }
    return {"", std::string("is not valid JSON (") + e.what() + ")"};
}

nlohmann::json data_node::parse_text(std::string_view text, const std::string& name) {
    json_path_tracker at;
    try {
        return nlohmann::json::parse(text.begin(), text.end(),
                                     [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                                         // Runs during parsing, so that when the parser throws,
                                         // the tracker still holds the position reached.
                                         at.on_event(event, parsed);
                                         // Returning true keeps the value; false would make the
                                         // parser discard it.
                                         return true;
                                     });
    } catch (const nlohmann::json::exception& e) {
        const auto failure = describe_json_failure(e, at);
        throw data_error(name, failure.entry, failure.problem);
    }
}

// Never returns, which is why the accessors go on after a failed check without an else.
void data_node::fail(const std::string& problem) const {
    throw data_error(file_, path_, problem);
}

bool data_node::has(std::string_view key) const {
    return value_->is_object() && value_->contains(key);
}

data_node data_node::operator[](std::string_view key) const {
    // A missing key is reported at the child's path, a parent that is not an object at the
    // parent's own.
    const std::string child_path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    if (!value_->is_object()) fail("expected an object");
    const auto it = value_->find(key);
    if (it == value_->end()) throw data_error(file_, child_path, "is missing");
    return data_node(*it, file_, child_path);
}

std::vector<data_node> data_node::items() const {
    if (!value_->is_array()) fail("expected a list");
    if (value_->size() > max_list_entries)
        fail("has " + std::to_string(value_->size()) + " entries, at most " +
             std::to_string(max_list_entries) + " are allowed");
    std::vector<data_node> out;
    out.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i)
        out.emplace_back((*value_)[i], file_, path_ + "[" + std::to_string(i) + "]");
    return out;
}

// The upper limit is checked first, by items(). A list that is too short is looked up again so
// that the error carries its path.
std::vector<data_node> data_node::items(std::string_view key, std::size_t min_count) const {
    auto out = (*this)[key].items();
    if (out.size() < min_count)
        (*this)[key].fail("expected at least " + std::to_string(min_count) + " entries, got " +
                          std::to_string(out.size()));
    return out;
}

// A number written with a fraction, even 3.0, is refused.
int data_node::as_int(int min, int max) const {
    if (!value_->is_number_integer())
        fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max));
    // Integers past the signed range are stored unsigned; read as signed they would wrap.
    if (value_->is_number_unsigned() &&
        value_->get<unsigned long long>() > static_cast<unsigned long long>(max))
        fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", got " +
             std::to_string(value_->get<unsigned long long>()));
    // The range is compared before narrowing: cast straight to int, -4294967295 would typically
    // become 1 and could pass.
    const auto v = value_->get<long long>();
    if (v < min || v > max)
        fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", got " +
             std::to_string(v));
    return int(v);
}

// Whole numbers are accepted too. NaN would slip through both comparisons, hence the separate
// finite check. Since the bounds are floats, rounding the accepted double to float cannot leave
// the range.
float data_node::as_float(float min, float max) const {
    if (!value_->is_number())
        fail("expected a number from " + format_number(min) + " to " + format_number(max));
    const double v = value_->get<double>();
    if (!std::isfinite(v) || v < min || v > max)
        fail("expected a number from " + format_number(min) + " to " + format_number(max) + ", got " +
             format_number(v));
    return float(v);
}

std::string data_node::as_string() const {
    if (!value_->is_string()) fail("expected a text");
    // Taken by reference, so an overlong text is refused before it is copied. The limit counts
    // bytes, not characters.
    const auto& text = value_->get_ref<const std::string&>();
    if (text.size() > max_text_length)
        fail("is " + std::to_string(text.size()) + " bytes long, at most " + std::to_string(max_text_length) +
             " are allowed");
    return text;
}

bool data_node::as_bool() const {
    if (!value_->is_boolean()) fail("expected true or false");
    return value_->get<bool>();
}

vec3 data_node::as_vec3() const {
    // The exact length is checked first because the three parts are then read by index.
    if (!value_->is_array() || value_->size() != 3) fail("expected [x, y, z]");
    const auto parts = items();
    return {parts[0].as_float(-1e7f, 1e7f), parts[1].as_float(-1e7f, 1e7f), parts[2].as_float(-1e7f, 1e7f)};
}

color data_node::as_color() const {
    if (!value_->is_array() || (value_->size() != 3 && value_->size() != 4))
        fail("expected [r, g, b] or [r, g, b, a]");
    const auto parts = items();
    color c;
    c.r = parts[0].as_float(0, 1);
    c.g = parts[1].as_float(0, 1);
    c.b = parts[2].as_float(0, 1);
    // Without a fourth entry the colour is opaque.
    c.a = parts.size() == 4 ? parts[3].as_float(0, 1) : 1.0f;
    return c;
}

// The fallback stands in only for an absent key and is not checked against min and max. A key
// holding null counts as present.
int data_node::get_int_or(std::string_view key, int fallback, int min, int max) const {
    return has(key) ? get_int(key, min, max) : fallback;
}
float data_node::get_float_or(std::string_view key, float fallback, float min, float max) const {
    return has(key) ? get_float(key, min, max) : fallback;
}
std::string data_node::get_string_or(std::string_view key, std::string fallback) const {
    if (!has(key)) return fallback;
    return get_string(key);
}
bool data_node::get_bool_or(std::string_view key, bool fallback) const {
    return has(key) ? get_bool(key) : fallback;
}

// The first owner stays: reserving a name again changes nothing and raises no error.
void unique_names::reserve(const std::string& name, const std::string& owner) {
    owners_.emplace(name, owner);
}

void unique_names::claim(const data_node& at, const std::string& name) {
    const std::string here = at.file() + ": " + at.path();
    // On a duplicate, emplace leaves the earlier entry alone, so the error is raised at the second
    // place and names the first.
    const auto [it, fresh] = owners_.emplace(name, here);
    if (!fresh) at.fail("\"" + name + "\" is already used by " + it->second);
}

}  // namespace engine
