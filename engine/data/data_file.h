// Reading designer data files (JSON) with errors that name the file, the entry and what
// is wrong: "data/missions.json: missions[3].required: expected an integer from 1 to 100".
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace engine {

class data_error : public std::runtime_error {
public:
    data_error(const std::string& file, const std::string& entry, const std::string& problem)
        : std::runtime_error(file + ": " + (entry.empty() ? "" : entry + ": ") + problem) {}
};

// A position inside a loaded data file. Every read checks type and range.
class data_node {
public:
    data_node(const nlohmann::json& value, std::string file, std::string path)
        : value_(&value), file_(std::move(file)), path_(std::move(path)) {}

    // Parses a whole file; unreadable files and syntax errors throw data_error.
    static nlohmann::json load_file(const std::string& path);
    static nlohmann::json parse_text(std::string_view text, const std::string& name);

    bool has(std::string_view key) const;
    data_node operator[](std::string_view key) const;  // a required member
    std::vector<data_node> items() const;               // the elements of an array
    std::vector<data_node> items(std::string_view key, std::size_t min_count = 0) const;

    int as_int(int min, int max) const;
    float as_float(float min, float max) const;
    std::string as_string() const;
    bool as_bool() const;
    vec3 as_vec3() const;
    color as_color() const;  // [r, g, b] or [r, g, b, a], each in [0, 1]

    int get_int(std::string_view key, int min, int max) const { return (*this)[key].as_int(min, max); }
    float get_float(std::string_view key, float min, float max) const { return (*this)[key].as_float(min, max); }
    std::string get_string(std::string_view key) const { return (*this)[key].as_string(); }
    bool get_bool(std::string_view key) const { return (*this)[key].as_bool(); }
    vec3 get_vec3(std::string_view key) const { return (*this)[key].as_vec3(); }
    color get_color(std::string_view key) const { return (*this)[key].as_color(); }

    int get_int_or(std::string_view key, int fallback, int min, int max) const;
    float get_float_or(std::string_view key, float fallback, float min, float max) const;
    std::string get_string_or(std::string_view key, std::string fallback) const;
    bool get_bool_or(std::string_view key, bool fallback) const;

    [[noreturn]] void fail(const std::string& problem) const;
    const std::string& path() const { return path_; }
    const std::string& file() const { return file_; }
    const nlohmann::json& json() const { return *value_; }

private:
    const nlohmann::json* value_;
    std::string file_;
    std::string path_;
};

}  // namespace engine
