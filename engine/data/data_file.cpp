#include "engine/data/data_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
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

nlohmann::json data_node::parse_text(std::string_view text, const std::string& name) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw data_error(name, "", std::string("is not valid JSON (") + e.what() + ")");
    }
}

void data_node::fail(const std::string& problem) const { throw data_error(file_, path_, problem); }

bool data_node::has(std::string_view key) const { return value_->is_object() && value_->contains(key); }

data_node data_node::operator[](std::string_view key) const {
    const std::string child_path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    if (!value_->is_object()) fail("expected an object");
    const auto it = value_->find(key);
    if (it == value_->end()) throw data_error(file_, child_path, "is missing");
    return data_node(*it, file_, child_path);
}

std::vector<data_node> data_node::items() const {
    if (!value_->is_array()) fail("expected a list");
    std::vector<data_node> out;
    out.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i)
        out.emplace_back((*value_)[i], file_, path_ + "[" + std::to_string(i) + "]");
    return out;
}

std::vector<data_node> data_node::items(std::string_view key, std::size_t min_count) const {
    auto out = (*this)[key].items();
    if (out.size() < min_count)
        (*this)[key].fail("expected at least " + std::to_string(min_count) + " entries, got " +
                          std::to_string(out.size()));
    return out;
}

int data_node::as_int(int min, int max) const {
    if (!value_->is_number_integer()) fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max));
    const auto v = value_->get<long long>();
    if (v < min || v > max)
        fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", got " +
             std::to_string(v));
    return int(v);
}

float data_node::as_float(float min, float max) const {
    if (!value_->is_number()) fail("expected a number from " + format_number(min) + " to " + format_number(max));
    const double v = value_->get<double>();
    if (!std::isfinite(v) || v < min || v > max)
        fail("expected a number from " + format_number(min) + " to " + format_number(max) + ", got " +
             format_number(v));
    return float(v);
}

std::string data_node::as_string() const {
    if (!value_->is_string()) fail("expected a text");
    return value_->get<std::string>();
}

bool data_node::as_bool() const {
    if (!value_->is_boolean()) fail("expected true or false");
    return value_->get<bool>();
}

vec3 data_node::as_vec3() const {
    if (!value_->is_array() || value_->size() != 3) fail("expected [x, y, z]");
    const auto parts = items();
    return {parts[0].as_float(-1e7f, 1e7f), parts[1].as_float(-1e7f, 1e7f), parts[2].as_float(-1e7f, 1e7f)};
}

color data_node::as_color() const {
    if (!value_->is_array() || (value_->size() != 3 && value_->size() != 4)) fail("expected [r, g, b] or [r, g, b, a]");
    const auto parts = items();
    color c;
    c.r = parts[0].as_float(0, 1);
    c.g = parts[1].as_float(0, 1);
    c.b = parts[2].as_float(0, 1);
    c.a = parts.size() == 4 ? parts[3].as_float(0, 1) : 1.0f;
    return c;
}

int data_node::get_int_or(std::string_view key, int fallback, int min, int max) const {
    return has(key) ? get_int(key, min, max) : fallback;
}
float data_node::get_float_or(std::string_view key, float fallback, float min, float max) const {
    return has(key) ? get_float(key, min, max) : fallback;
}
std::string data_node::get_string_or(std::string_view key, std::string fallback) const {
    return has(key) ? get_string(key) : fallback;
}
bool data_node::get_bool_or(std::string_view key, bool fallback) const {
    return has(key) ? get_bool(key) : fallback;
}

}  // namespace engine
