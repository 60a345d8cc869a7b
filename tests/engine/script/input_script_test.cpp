/*
 * Feeds short scripts as text to parse_input_script and checks the time-ordered actions, the
 * recorded frame lengths and the script_error thrown for a malformed line. format_action is tested
 * through the parser: actions are turned into text, parsed again and compared, so a change to
 * either one must keep the other in step. One test goes through load_input_script and a file in
 * the temp directory, where the error message gains the path as a prefix.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/script/input_script.h"

namespace {

using engine::parse_input_script;
using engine::script_action;
using engine::script_error;

TEST(InputScript, ParsesEveryActionKindInTimeOrder) {
    const auto script = parse_input_script(
        "# a comment line\n"
        "2.5 key space down   # trailing comment\n"
        "0.5 button fire_button click\n"
        "1 joystick -0.5 1\n"
        "1 scroll level_scroll 0.25\n"
        "3 call in_game_settings pause_game\n"
        "4 load level_select\n"
        "\n"
        "5 bot on\n"
        "6 quit\n");
    // Ten lines give eight actions, because the comment line and the blank line produce none.
    // Sorted by time, the button at 0.5 comes first and the key at 2.5 lands at index 3, behind
    // the two actions at 1.
    ASSERT_EQ(script.actions.size(), 8u);
    EXPECT_EQ(script.actions[0].what, script_action::kind::button);
    EXPECT_EQ(script.actions[0].target, "fire_button");
    EXPECT_EQ(script.actions[1].what, script_action::kind::joystick);
    EXPECT_FLOAT_EQ(script.actions[1].x, -0.5f);
    EXPECT_EQ(script.actions[2].what, script_action::kind::scroll);  // same time: file order kept
    EXPECT_EQ(script.actions[3].argument, "down");
    // The key action keeps its 1-based position in the text, 2, although sorting moved it to index
    // 3.
    EXPECT_EQ(script.actions[3].line, 2);
    EXPECT_EQ(script.actions[4].argument, "pause_game");
    EXPECT_EQ(script.actions[7].what, script_action::kind::quit);
}

TEST(InputScript, MalformedLinesNameTheirLineNumber) {
    struct bad_case {
        const char* text;
        int line;
    };
    // Blank lines count towards the line number, so the third case reports 3. Values outside their
    // range are refused (2 for a joystick, 1.5 for a scroll, 3 for an axis), and so is text that
    // is not valid UTF-8: a cut-off sequence, an encoded surrogate (ed a0 80) or an overlong form
    // (c0 af). In "key down" the only word is taken as the state, which leaves no key name.
    const bad_case cases[] = {
        {"1 key space\n", 1},
        {"0 quit\nsoon key space down\n", 2},
        {"0 quit\n\n1 key space sideways\n", 3},
        {"1 button b press\n", 1},
        {"1 joystick 2 0\n", 1},
        {"1 joystick x 0\n", 1},
        {"1 scroll s 1.5\n", 1},
        {"1 call in_game_settings\n", 1},
        {"1 dance\n", 1},
        {"-1 quit\n", 1},
        {"1 bot maybe\n", 1},
        {"1 focus lost\n", 1},
        {"1 focus\n", 1},
        {"1 quit now\n", 1},
        {"frame -0.1\n", 1},
        {"1\n", 1},
        {"1 pointer 0 down 5\n", 1},
        {"1 pointer -1 up\n", 1},
        {"1 pointer 0 hover 1 2\n", 1},
        {"1 axis Horizontal 3\n", 1},
        {"1 key left shift sideways\n", 1},
        {"1 load hang\xe4r\n", 1},
        {"1 button \xc3 click\n", 1},
        {"1 key \xed\xa0\x80 down\n", 1},
        {"1 call a \xc0\xaf\n", 1},
        {"1 key down\n", 1},
    };
    for (const auto& c : cases) {
        // Catching by hand gives access to line(). ADD_FAILURE does not end the test, so one
        // accepted text does not hide the cases after it.
        try {
            parse_input_script(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const script_error& e) {
            EXPECT_EQ(e.line(), c.line) << c.text << " -> " << e.what();
        }
    }
}

TEST(InputScript, FormattedActionsParseBackToTheSame) {
    // 0.30000000000000004 is a different double from 0.3 and needs 17 significant digits, so a
    // formatter that prints fewer would fail the exact time comparison below.
    const auto script = parse_input_script(
        "0.25 joystick 0.125 -1\n1 key e up\n2 scroll s 0.5\n0.1 pointer 3 down 10.5 20\n"
        "0.30000000000000004 pointer 3 up\n3 axis Vertical -0.75\n4 focus off\n4.5 focus on\n");
    std::string text;
    // The newline is added here because each action has to stand on its own line for the parser.
    for (const auto& a : script.actions) text += engine::format_action(a) + "\n";
    const auto again = parse_input_script(text);
    ASSERT_EQ(again.actions.size(), 8u);
    EXPECT_EQ(again.actions[6].what, script_action::kind::focus);
    EXPECT_EQ(again.actions[6].argument, "off");
    EXPECT_EQ(again.actions[7].argument, "on");
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(again.actions[i].what, script.actions[i].what);
        EXPECT_EQ(again.actions[i].time, script.actions[i].time);
        EXPECT_EQ(again.actions[i].x, script.actions[i].x);
        EXPECT_EQ(again.actions[i].y, script.actions[i].y);
        EXPECT_EQ(again.actions[i].target, script.actions[i].target);
        EXPECT_EQ(again.actions[i].pointer_id, script.actions[i].pointer_id);
    }
}

TEST(InputScript, KeyNamesHoldEverythingBetweenKeyAndTheState) {
    struct key_case {
        const char* line;
        const char* name;
        const char* state;
    };
    // The state is the last word before any trailing comment, and the words in front of it form
    // the name. So "key up down" is the key "up" going down, "#" can itself be a name, and the
    // "up" inside the comment of "a down # let go up" is ignored. The double space in "left
    // shift" is part of the name.
    const key_case cases[] = {
        {"3.5 key left shift down", "left shift", "down"},
        {"1 key keypad 1 up", "keypad 1", "up"},
        {"1 key keypad #  down # comment", "keypad #", "down"},
        {"1 key # down", "#", "down"},
        {"1 key up down", "up", "down"},
        {"1 key down up", "down", "up"},
        {"1 key keypad &&\tup", "keypad &&", "up"},
        {"1 key a down # let go up", "a", "down"},
        {"1 key left  shift up#note", "left  shift", "up"},
        {"1 key \xc3\xa9 down # UTF-8 is fine", "\xc3\xa9", "down"},
        {"1 key \xf0\x9f\x9a\x80 up", "\xf0\x9f\x9a\x80", "up"},
    };
    for (const auto& c : cases) {
        const auto script = parse_input_script(c.line);
        ASSERT_EQ(script.actions.size(), 1u) << c.line;
        EXPECT_EQ(script.actions[0].target, c.name) << c.line;
        EXPECT_EQ(script.actions[0].argument, c.state) << c.line;
        // Names such as "#" and "down" must also survive formatting without being read back as a
        // comment or a state.
        const auto again = parse_input_script(engine::format_action(script.actions[0]));
        EXPECT_EQ(again.actions[0].target, c.name) << engine::format_action(script.actions[0]);
        EXPECT_EQ(again.actions[0].argument, c.state);
    }
}

TEST(InputScript, LoadOfAnUnknownSceneIsRefusedWhenTheScenesAreGiven) {
    const std::vector<std::string> scenes{"main_menu", "hangar"};
    EXPECT_EQ(parse_input_script("1 load hangar\n", &scenes).actions.at(0).target, "hangar");
    EXPECT_EQ(parse_input_script("1 load hangr\n").actions.at(0).target, "hangr") << "no list: any name";
    try {
        parse_input_script("0 quit\n1 load hangr\n", &scenes);
        ADD_FAILURE() << "accepted an unknown scene";
    } catch (const script_error& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_STREQ(e.what(), "line 2: no scene named \"hangr\" (scenes: main_menu, hangar)");
    }
    EXPECT_STREQ(script_error("run.txt", 4, "no active x").what(), "run.txt: line 4: no active x");
}

TEST(InputScript, RecordingsCarryFrameLengths) {
    const auto script = parse_input_script("frame 0.016\nframe 0.2\n0 key w down\n");
    // Frame lines carry no time and are not actions: they fill frame_lengths in file order, and
    // only the key line counts as an action.
    EXPECT_EQ(script.frame_lengths, (std::vector<float>{0.016f, 0.2f}));
    EXPECT_EQ(script.actions.size(), 1u);
}

TEST(InputScript, AFileWithAMalformedLineIsNamedOnceBeforeTheLine) {
    const auto path = std::filesystem::temp_directory_path() / "starward_bad_script_test.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "0.5 key space down\ngarbage here\n";
    try {
        engine::load_input_script(path.string());
        ADD_FAILURE() << "accepted a malformed script";
    } catch (const script_error& e) {
        EXPECT_EQ(e.line(), 2);
        // Comparing the whole message also catches a path that was prefixed twice.
        EXPECT_EQ(std::string(e.what()),
                  path.string() + ": line 2: expected a time in seconds, got \"garbage\"");
    }
    std::filesystem::remove(path);
}

}  // namespace
