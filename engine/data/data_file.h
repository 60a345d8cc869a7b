// Reading designer data files (JSON) with errors that name the file, the entry and what
// is wrong: "data/missions.json: missions[3].required: expected an integer from 1 to 100".
#pragma once
#include <map>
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

// Designer data is small and written by hand: a list longer than this or a text longer
// than that is a mistake (a pasted file, a runaway generator), not data.
inline constexpr std::size_t max_list_entries = 1000;
inline constexpr std::size_t max_text_length = 4096;

// Follows a JSON parse event by event, so that a parse that stops on a value (a number too
// large for a double) can say which entry it was reading: "ships[2].power".
class json_path_tracker {
public:
    template <class Json>
    void on_event(nlohmann::json::parse_event_t event, const Json& parsed) {
        if (event == nlohmann::json::parse_event_t::key)
            on_key(parsed.template get<std::string>());
        else
            on_structure(event);
    }
    std::string path() const;

private:
    void on_key(std::string key);
    void on_structure(nlohmann::json::parse_event_t event);

    struct level {
        bool array = false;
        std::size_t index = 0;
        std::string key;
    };
    std::vector<level> levels_;
};

// What an exception of the JSON reader says, as the entry and the problem of a data error:
// for a value out of range the entry the tracker was at; syntax errors keep the reader's
// own position and name no entry.
struct json_failure {
    std::string entry;
    std::string problem;
};
json_failure describe_json_failure(const nlohmann::json::exception& e, const json_path_tracker& at);

// A position inside a loaded data file. Every read checks type and range.
class data_node {
public:
    data_node(const nlohmann::json& value, std::string file, std::string path)
        : value_(&value), file_(std::move(file)), path_(std::move(path)) {}

    // Parses a whole file; unreadable files, syntax errors and numbers no double can hold
    // (1e999) throw data_error, the last naming the entry ("ships[2].power").
    static nlohmann::json load_file(const std::string& path);
    static nlohmann::json parse_text(std::string_view text, const std::string& name);

    bool has(std::string_view key) const;
    data_node operator[](std::string_view key) const;  // a required member
    std::vector<data_node> items() const;              // the elements of an array (at most max_list_entries)
    std::vector<data_node> items(std::string_view key, std::size_t min_count = 0) const;

    int as_int(int min, int max) const;
    float as_float(float min, float max) const;
    std::string as_string() const;  // at most max_text_length bytes
    bool as_bool() const;
    vec3 as_vec3() const;
    color as_color() const;  // [r, g, b] or [r, g, b, a], each in [0, 1]

    int get_int(std::string_view key, int min, int max) const { return (*this)[key].as_int(min, max); }
    float get_float(std::string_view key, float min, float max) const {
        return (*this)[key].as_float(min, max);
    }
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

// Names that must be unique across a data set, such as the save names of ships and weapons,
// which become keys of the saved progress: each claim names the entry that makes it, and a
// second claim of one name, or a claim of a reserved name, fails naming both entries.
class unique_names {
public:
    // Names nobody may claim, with why: reserve("user_price", "a progress key").
    void reserve(const std::string& name, const std::string& owner);
    // Claims the text at `at` (already read from it) for that entry.
    void claim(const data_node& at, const std::string& name);

private:
    std::map<std::string, std::string, std::less<>> owners_;  // name -> "file: entry" or the reserve reason
};

}  // namespace engine
