#include <gtest/gtest.h>

#include "engine/data/data_file.h"

namespace {

using engine::data_error;
using engine::data_node;

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const data_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(DataFile, ReadsCheckedValuesAndNamesTheEntryThatIsWrong) {
    const auto doc = data_node::parse_text(
        R"({"missions": [{"required": 3, "tint": [0.5, 0.2, 1]}, {"required": 0, "name": 7}]})", "missions.json");
    const data_node root(doc, "missions.json", "");
    const auto missions = root.items("missions", 2);
    EXPECT_EQ(missions[0].get_int("required", 1, 100), 3);
    EXPECT_FLOAT_EQ(missions[0].get_color("tint").b, 1.0f);
    EXPECT_EQ(missions[0].get_string_or("name", "none"), "none");

    EXPECT_EQ(error_of([&] { missions[1].get_int("required", 1, 100); }),
              "missions.json: missions[1].required: expected an integer from 1 to 100, got 0");
    EXPECT_EQ(error_of([&] { missions[1].get_string("name"); }), "missions.json: missions[1].name: expected a text");
    EXPECT_EQ(error_of([&] { missions[1].get_vec3("start"); }), "missions.json: missions[1].start: is missing");
    EXPECT_EQ(error_of([&] { root.items("missions", 3); }),
              "missions.json: missions: expected at least 3 entries, got 2");
    EXPECT_EQ(error_of([&] { missions[0]["tint"].as_vec3(); }), "no error");
    EXPECT_EQ(error_of([&] { missions[0].get_float("required", 5, 6); }),
              "missions.json: missions[0].required: expected a number from 5 to 6, got 3");
}

TEST(DataFile, SyntaxErrorsAndMissingFilesAreDataErrors) {
    EXPECT_NE(error_of([] { data_node::parse_text("{\"a\": ", "bad.json"); }).find("bad.json: is not valid JSON"),
              std::string::npos);
    EXPECT_EQ(error_of([] { data_node::load_file("/nonexistent/x.json"); }), "/nonexistent/x.json: cannot be opened");
}

}  // namespace
