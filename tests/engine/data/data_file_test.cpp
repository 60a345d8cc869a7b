/*
 * Feeds small JSON documents, written inline, to the checked reader and compares results and error
 * messages word for word. A data_node carries the file name and the path walked so far, so a bad
 * value can be reported as, say, "missions.json: missions[1].required". The tests cover types and
 * ranges, syntax errors, numbers too large to hold, size limits and names used twice.
 */
#include <gtest/gtest.h>

#include "engine/data/data_file.h"

namespace {

using engine::data_error;
using engine::data_node;

// Returns the message of the data_error thrown by f, or "no error" if nothing is thrown.
// Exceptions of other types pass through and fail the test, so a wrong error type cannot go
// unnoticed.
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
        R"({"missions": [{"required": 3, "tint": [0.5, 0.2, 1]}, {"required": 0, "name": 7}]})",
        "missions.json");
    const data_node root(doc, "missions.json", "");
    const auto missions = root.items("missions", 2);
    EXPECT_EQ(missions[0].get_int("required", 1, 100), 3);
    EXPECT_FLOAT_EQ(missions[0].get_color("tint").b, 1.0f);
    // The first mission has no name, so the fallback is returned.
    EXPECT_EQ(missions[0].get_string_or("name", "none"), "none");

    EXPECT_EQ(error_of([&] { missions[1].get_int("required", 1, 100); }),
              "missions.json: missions[1].required: expected an integer from 1 to 100, got 0");
    EXPECT_EQ(error_of([&] { missions[1].get_string("name"); }),
              "missions.json: missions[1].name: expected a text");
    EXPECT_EQ(error_of([&] { missions[1].get_vec3("start"); }),
              "missions.json: missions[1].start: is missing");
    EXPECT_EQ(error_of([&] { root.items("missions", 3); }),
              "missions.json: missions: expected at least 3 entries, got 2");
    // Three numbers can be read as a colour or as a vector: the type is decided by the reader, not
    // by the file.
    EXPECT_EQ(error_of([&] { missions[0]["tint"].as_vec3(); }), "no error");
    EXPECT_EQ(error_of([&] { missions[0].get_float("required", 5, 6); }),
              "missions.json: missions[0].required: expected a number from 5 to 6, got 3");
}

TEST(DataFile, SyntaxErrorsAndMissingFilesAreDataErrors) {
    // Looks for the start of the message only, because details about the syntax error may follow
    // it.
    EXPECT_NE(
        error_of([] { data_node::parse_text("{\"a\": ", "bad.json"); }).find("bad.json: is not valid JSON"),
        std::string::npos);
    EXPECT_EQ(error_of([] { data_node::load_file("/nonexistent/x.json"); }),
              "/nonexistent/x.json: cannot be opened");
}

}  // namespace

namespace {

TEST(DataFile, NumbersNoDoubleCanHoldNameTheFileAndEntry) {
    struct overflow_case {
        const char* text;
        const char* expected;
    };
    // The largest double is about 1.8e308. In the second row the inner list counts as one entry,
    // so the object holding "c" has index 2. In the last row the bad number is the whole document,
    // so no path stands between file name and message.
    const overflow_case cases[] = {
        {R"({"ships": [{"name": "a"}, {"power": 4e502}]})", "ships.json: ships[1].power: is out of range"},
        {R"({"a": {"b": [1, [2, 3], {"c": -1e999}]}})", "ships.json: a.b[2].c: is out of range"},
        {R"([1, 2, 1E400])", "ships.json: [2]: is out of range"},
        {R"(1e999)", "ships.json: is out of range"},
    };
    for (const auto& c : cases) {
        const std::string error = error_of([&] { data_node::parse_text(c.text, "ships.json"); });
        // rfind with position 0 can only match at the very start, so this tests for a prefix.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(DataFile, IntegersPastTheSignedRangeDoNotWrap) {
    // The number is 2^64 - 1. Wrapped into a signed 64-bit integer it would become -1, which lies
    // within -5 to 5 and would be accepted.
    const auto doc = data_node::parse_text(R"({"count": 18446744073709551615})", "m.json");
    EXPECT_EQ(error_of([&] { data_node(doc, "m.json", "").get_int("count", -5, 5); }),
              "m.json: count: expected an integer from -5 to 5, got 18446744073709551615");
}

TEST(DataFile, ListsAndTextsHaveMaxima) {
    nlohmann::json doc;
    doc["ok"] = nlohmann::json::array();
    // Fills "ok" exactly up to the limit. "long" is a copy with one entry more, so the pair tests
    // both sides of the boundary.
    for (std::size_t i = 0; i < engine::max_list_entries; ++i) doc["ok"].push_back(i);
    doc["long"] = doc["ok"];
    doc["long"].push_back(0);
    doc["name"] = std::string(engine::max_text_length, 'x');
    doc["essay"] = std::string(engine::max_text_length + 1, 'x');
    const data_node root(doc, "d.json", "");
    EXPECT_EQ(root.items("ok").size(), engine::max_list_entries);
    // The message spells out the limits as plain digits, so changing max_list_entries or
    // max_text_length means changing the texts here as well.
    EXPECT_EQ(error_of([&] { root.items("long"); }),
              "d.json: long: has 1001 entries, at most 1000 are allowed");
    EXPECT_EQ(root.get_string("name").size(), engine::max_text_length);
    EXPECT_EQ(error_of([&] { root.get_string("essay"); }),
              "d.json: essay: is 4097 bytes long, at most 4096 are allowed");
}

TEST(DataFile, UniqueNamesNameBothEntriesOfAClash) {
    const auto ships =
        data_node::parse_text(R"({"ships": [{"save_name": "a"}, {"save_name": "user_price"}]})", "s.json");
    const auto weapons =
        data_node::parse_text(R"({"weapons": [{"save_name": "b"}, {"save_name": "a"}]})", "w.json");
    engine::unique_names names;
    // A reserved name is taken before any file claims it. The second argument is the wording a
    // later clash uses for its owner.
    names.reserve("user_price", "the progress key \"user_price\"");
    const auto s = data_node(ships, "s.json", "").items("ships");
    const auto w = data_node(weapons, "w.json", "").items("weapons");
    // The first claim on a name succeeds and is remembered with its file and path. A later claim
    // gets the error, so the order of the calls decides which entry is blamed.
    EXPECT_EQ(error_of([&] { names.claim(s[0]["save_name"], "a"); }), "no error");
    EXPECT_EQ(
        error_of([&] { names.claim(s[1]["save_name"], "user_price"); }),
        "s.json: ships[1].save_name: \"user_price\" is already used by the progress key \"user_price\"");
    EXPECT_EQ(error_of([&] { names.claim(w[0]["save_name"], "b"); }), "no error");
    // The same unique_names serves both files, so a weapon can clash with a ship, and the message
    // names both places.
    EXPECT_EQ(error_of([&] { names.claim(w[1]["save_name"], "a"); }),
              "w.json: weapons[1].save_name: \"a\" is already used by s.json: ships[0].save_name");
}

}  // namespace
