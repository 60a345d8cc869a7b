/*
 * Feeds JSON text to parse_recipes and checks both outcomes: the message of the recipe_error
 * thrown for a faulty recipe, and the structure returned for a good one. The helpers wrap a
 * fragment in the shell that a whole file needs, so a case spells out little more than the part it
 * is about, and the name "zap" in the expected paths comes from them. No sound is rendered here.
 */
#include "engine/audio/synth/recipe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::synth::parse_recipes;
using engine::synth::recipe_error;

// Returns a plain text when nothing is thrown, so a bad recipe that is accepted fails the
// comparison with a readable message. An exception of another type is not caught and fails the
// test by itself.
std::string error_of(const std::string& json) {
    try {
        // The second argument is only the name that messages start with; the text comes from the
        // first, and no such file is opened.
        parse_recipes(json, "sounds.json");
    } catch (const recipe_error& e) {
        return e.what();
    }
    return "(no error)";
}

// A file with one sound whose body is given.
std::string one(const std::string& body) {
    // The body must be a complete JSON value with its own braces; the suffix closes "sounds" and
    // the outer object.
    return R"({"sounds": {"zap": )" + body + "}}";
}
// A file with one music clip around the given instruments/patterns/song.
std::string song(const std::string& patterns, const std::string& sections = R"(["p"])") {
    // There is a single instrument, "lead", so a track under another name is an unknown
    // instrument. Its layer gives neither pitch nor length, which is allowed here because the
    // notes supply them. By default the song plays pattern "p" once.
    return one(R"({"music": {"bpm": 120, "instruments": {"lead": {"layers": [{"wave": "sine"}]}},
                             "patterns": )" +
               patterns + R"(, "song": )" + sections + "}}");
}

// The expected text is searched for inside the message, so a case can pin down the full path to
// the entry or just the words about the fault.
struct error_case {
    const char* what;
    std::string json;
    const char* expected;  // part of the message
};

TEST(recipe_parsing, bad_recipes_are_rejected_with_the_file_the_entry_and_the_fault) {
    // The first error thrown ends the parse, so a second fault met earlier would hide the one a
    // case is meant for. Paths count from 0 but steps in a track count from 1: in "A4 - H2 ." the
    // bad note is step 3, while the first layer is layers[0]. A shorter track must fit a whole
    // number of times into the longest one, which 3 steps in 4 do not; the same rule holds for
    // patterns played together in a section.
    const error_case cases[] = {
        {"broken JSON", R"({"sounds": {"zap": )", "sounds.json: not valid JSON"},
        {"no sounds", R"({"sound": {}})", "sounds.json: unknown key \"sound\""},
        {"misspelt key", one(R"({"layers": [{"wave": "saw", "frq": 440, "length": 1}]})"),
         "sounds.json: sounds.zap.layers[0]: unknown key \"frq\""},
        {"unknown wave", one(R"({"layers": [{"wave": "sawtooth", "length": 1}]})"),
         "sounds.zap.layers[0]: \"wave\" must be one of sine, saw, square, triangle, noise (got "
         "\"sawtooth\")"},
        {"value out of range",
         one(R"({"layers": [{"wave": "saw", "length": 1, "filter": {"type": "lowpass", "freq": 900, "q": 99}}]})"),
         "sounds.zap.layers[0].filter: \"q\" must lie between 0.1 and 30 (got 99)"},
        {"a text for a number", one(R"({"layers": [{"wave": "saw", "length": "long"}]})"),
         "\"length\" must be a number"},
        {"envelope of three", one(R"({"layers": [{"wave": "saw", "length": 1, "env": [0, 0, 1]}]})"),
         "\"env\" must be a list of 4 numbers"},
        {"sustain above one", one(R"({"layers": [{"wave": "saw", "length": 1, "env": [0, 0, 2, 0]}]})"),
         "sustain"},
        {"both layers and music", one(R"({"layers": [], "music": {}})"), "exactly one of them"},
        {"neither", one(R"({"peak": 0.5})"), "exactly one of them"},
        {"loop without length", one(R"({"loop": true, "layers": [{"wave": "noise"}]})"),
         "a looping sound needs its \"length\""},
        {"layer without length", one(R"({"layers": [{"wave": "noise"}]})"), "layers[0] needs a \"length\""},
        {"tone without pitch", one(R"({"length": 1, "layers": [{"wave": "noise"}, {"wave": "saw"}]})"),
         "sounds.zap: layers[1] needs a \"freq\""},
        {"duplicate sound", R"({"sounds": {"zap": {"length": 1, "layers": [{"wave": "noise"}]},
                                          "zap": {"length": 1, "layers": [{"wave": "noise"}]}}})",
         "the key \"zap\" appears twice"},
        {"unknown effect",
         one(R"({"length": 1, "layers": [{"wave": "noise"}], "effects": [{"type": "flanger"}]})"),
         "sounds.zap.effects[0]: \"type\" must be lowpass"},
        {"not a note", song(R"({"p": {"lead": "A4 - H2 ."}})"),
         "sounds.zap.music.patterns.p.lead: step 3: \"H2\" is not a note"},
        {"hold without a note", song(R"({"p": {"lead": ". - A4"}})"),
         "step 2: \"-\" has no note before it to hold"},
        {"unknown chord", song(R"({"p": {"lead": "A3:m13"}})"), "unknown chord \"m13\""},
        {"unknown instrument", song(R"({"p": {"drums": "x..."}})"),
         "sounds.zap.music.patterns.p.drums: no instrument"},
        {"unknown pattern", song(R"({"p": {"lead": "A4"}})", R"(["p", "q"])"),
         "sounds.zap.music.song[1]: no pattern named \"q\""},
        {"tracks that do not fit",
         one(R"({"music": {"bpm": 120, "instruments": {"a": {"layers": [{"wave": "sine"}]}, "b": {"layers": [{"wave": "noise"}]}},
                           "patterns": {"p": {"a": "C4 . .", "b": "x..."}}, "song": ["p"]}})"),
         "sounds.zap.music.patterns.p: track \"a\" (3 steps) does not divide the pattern's 4 steps"},
        {"patterns that do not fit",
         song(R"({"p": {"lead": "A4 . ."}, "q": {"lead": "A4 . . ."}})", R"([["p", "q"]])"),
         "pattern \"p\" (3 steps) does not divide the section's 4 steps"},
        {"music with a length",
         one(R"({"length": 3, "music": {"bpm": 90, "instruments": {"a": {"layers": [{"wave": "sine"}]}},
                                                          "patterns": {"p": {"a": "C4"}}, "song": ["p"]}})"),
         "a music clip's length comes from its song"},
        {"music with a peak",
         one(R"({"peak": 0.8, "music": {"bpm": 90, "instruments": {"a": {"layers": [{"wave": "sine"}]}},
                                                          "patterns": {"p": {"a": "C4"}}, "song": ["p"]}})"),
         "sounds.zap: music is streamed and cannot be scaled to a peak; give its \"gain\" instead"},
        {"an effect with a gain", one(R"({"gain": 0.5, "layers": [{"wave": "noise", "length": 1}]})"),
         "\"gain\" is for music; an effect takes a \"peak\""},
    };
    // EXPECT rather than ASSERT, so one wrong message does not keep the remaining cases from being
    // checked.
    for (const auto& c : cases)
        EXPECT_NE(error_of(c.json).find(c.expected), std::string::npos) << c.what << ": " << error_of(c.json);
}

TEST(recipe_parsing, an_unreadable_file_is_named) {
    try {
        engine::synth::load_recipes("/nonexistent/sounds.json");
        // Reached only if load_recipes returns; without it a missing exception would let the test
        // pass.
        FAIL() << "no error";
    } catch (const recipe_error& e) {
        // Compares the whole message, so here the path must come first and nothing may follow the
        // reason.
        EXPECT_STREQ(e.what(), "/nonexistent/sounds.json: cannot be opened");
    }
}

TEST(recipe_parsing, steps_become_notes_holds_hits_and_chords) {
    // Step by step: A4 with its two holds takes steps 0 to 2, the rest step 3, the bar line none.
    // "xX." is three steps written without spaces, 4 to 6. The chord and its hold take 7 and 8,
    // and E4 takes 9. Rests make no event, which leaves five.
    const auto book = parse_recipes(song(R"({"p": {"lead": "A4 - - . | xX. C4:m - E4"}})"), "t");
    // A reference into `book`, which therefore has to stay alive as long as `events` is used. The
    // second half of a track's pair is its list of events.
    const auto& events = book.sounds.at(0).music->patterns.at("p").tracks.at(0).second;
    // ASSERT, because the lines below index into the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].step, 0);
    EXPECT_EQ(events[0].steps, 3) << "two holds after the note";
    ASSERT_EQ(events[0].freqs.size(), 1u);
    EXPECT_NEAR(events[0].freqs[0], 440.0f, 1e-3f);
    EXPECT_EQ(events[1].step, 4) << "the rest and the bar line take one step and none";
    EXPECT_TRUE(events[1].freqs.empty()) << "a hit sounds the instrument's own note";
    // Events 1 and 2 are the x at step 4 and the X at step 5.
    EXPECT_LT(events[1].velocity, events[2].velocity) << "X is accented";
    EXPECT_EQ(events[3].step, 7);
    ASSERT_EQ(events[3].freqs.size(), 3u) << "a minor triad";
    // A minor third is three semitones, a ratio of 2^(3/12) or about 1.189. Checking the ratio
    // keeps the test independent of the tuning of C4.
    EXPECT_NEAR(events[3].freqs[1] / events[3].freqs[0], std::exp2(3.0f / 12.0f), 1e-4f);
    EXPECT_EQ(events[3].steps, 2);
    // E4 lies five semitones below A4: 440 * 2^(-5/12) is 329.63 Hz.
    EXPECT_NEAR(events[4].freqs[0], 329.63f, 0.01f);
}

TEST(recipe_parsing, a_short_track_repeats_inside_its_pattern) {
    const auto book = parse_recipes(
        one(R"({"music": {"bpm": 120, "instruments": {"a": {"layers": [{"wave": "sine"}]}, "b": {"layers": [{"wave": "noise"}]}},
                          "patterns": {"p": {"a": "C4 . . . . . . .", "b": "x."}}, "song": ["p"]}})"),
        "t");
    // The longest track sets the pattern's length: "a" has 8 steps and "b" has 2, so "b" goes
    // round four times with its hits on steps 0, 2, 4 and 6.
    const auto& p = book.sounds.at(0).music->patterns.at("p");
    EXPECT_EQ(p.steps, 8);
    EXPECT_EQ(p.tracks.at(1).second.size(), 4u) << "x. four times over";
    // At 120 bpm a beat lasts 0.5 s and a step, a quarter of it, 0.125 s; eight of them make 1 s.
    EXPECT_NEAR(engine::synth::music_length_seconds(book.sounds.at(0)), 1.0, 1e-9)
        << "8 sixteenths at 120 bpm";
}

TEST(recipe_parsing, sounds_keep_their_file_order) {
    // The names are in reverse alphabetical order on purpose: a container that sorts its keys
    // would return "a" first and fail.
    const auto book = parse_recipes(R"({"sounds": {"b": {"length": 1, "layers": [{"wave": "noise"}]},
                                                  "a": {"length": 1, "layers": [{"wave": "noise"}]}}})",
                                    "t");
    ASSERT_EQ(book.sounds.size(), 2u);
    EXPECT_EQ(book.sounds[0].name, "b");
    EXPECT_EQ(book.sounds[1].name, "a");
}

}  // namespace
