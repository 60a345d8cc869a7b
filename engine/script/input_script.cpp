/*
 * Turns script text into timed actions and frame lengths, and turns single actions back into
 * script lines. Loading reads the whole file and hands it to the parser, which takes one line at a
 * time, cuts the comment, splits the rest into words and checks them according to the verb. The
 * words are views into the caller's text and last only as long as it does, while the actions own
 * copies of their names. The first bad line ends the parse with an exception, so a caller gets a
 * complete script or none. Actions are sorted only after the last line has been read.
 */
#include "engine/script/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// The words are views into `line`, not copies. A carriage return counts as a blank, so files with
// CRLF line ends parse like any other, and a blank line gives an empty list.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // After trailing blanks there is no word left and i equals start; without the test an
        // empty word would be added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be consumed: "1.5s" fails because parsing stops at the "s", and "1.5" fails
// for an int at the point. Out-of-range values fail through the error code. std::from_chars
// ignores the locale, so the decimal mark is a point everywhere.
template <class T>
bool parse_number(std::string_view word, T& out) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

float parse_float(std::string_view word, int line, const char* what) {
    float v = 0;
    // std::from_chars accepts "inf" and "nan", which the finite test turns away. The range checks
    // in the callers rely on this, since a NaN compares false with every limit and would pass
    // them.
    if (!parse_number(word, v) || !std::isfinite(v))
        throw script_error(
            line, std::string("expected a number for ") + what + ", got \"" + std::string(word) + "\"");
    return v;
}

// The text from the first to the last of some words of one line, with the blanks between
// them as they stand.
std::string span(std::string_view first, std::string_view last) {
    // Both views must point into the same line, with `last` not before `first`, because the length
    // comes from subtracting their pointers.
    return std::string(first.data(), std::size_t(last.data() + last.size() - first.data()));
}

// Names in a script end up in the log and the state dump, which are UTF-8 text.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Lead bytes C0 and C1 are left out above because they could only start overlong
            // two-byte forms. That is why the range test further down has no case for one extra
            // byte.
            extra = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // Ensures that s[i + extra] exists before the loop below reads it.
        if (s.size() - i <= std::size_t(extra)) return false;  // cut short
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool is_key_state(std::string_view w) {
    return w == "down" || w == "up";
}

// "T key NAME down|up": a key name may hold blanks ("left shift") and "#" ("keypad #"),
// so the name is everything between "key" and the state word. The state is the first
// "down" or "up" that ends the line or is followed by a comment: "1 key up down" holds the
// up arrow down, and "1 key a down # let go up" only presses a.
void parse_key(std::string_view raw_line, const std::vector<std::string_view>& words, int line,
               script_action& a) {
    // The uncut line is split again here, since `words` has already lost everything from the first
    // "#", which may belong to the key's name.
    const auto raw = split_words(raw_line);
    if (raw.size() >= 4 && raw[1] == "key") {
        // Starting at word 3 leaves at least one word for the name, so "1 key down down" presses a
        // key called "down". In "3.5 key left shift down" the match is at index 4 and the name
        // spans words 2 and 3.
        for (std::size_t i = 3; i < raw.size(); ++i) {
            if (is_key_state(raw[i]) && (i + 1 == raw.size() || raw[i + 1].front() == '#')) {
                a.target = span(raw[2], raw[i - 1]);
                a.argument = raw[i];
                return;
            }
        }
    }
    // No state word before a blank-separated comment: "1 key a down#note", or a mistake.
    if (words.size() < 4) throw script_error(line, "expected \"T key NAME down|up\"");
    if (!is_key_state(words.back())) throw script_error(line, "key state must be down or up");
    // With at least four words, the name runs from word 2 to the one before the state and cannot
    // be empty.
    a.target = span(words[2], words[words.size() - 2]);
    a.argument = words.back();
}

void expect_count(const std::vector<std::string_view>& words, std::size_t n, int line, const char* usage) {
    if (words.size() != n) throw script_error(line, std::string("expected \"") + usage + "\"");
}

}  // namespace

// Each line goes through the same steps: cut the comment, split, parse the leading time, then let
// the verb decide the word count and which fields of the action are filled. Fields a verb does not
// use keep their defaults.
input_script parse_input_script(std::string_view text, const std::vector<std::string>* scenes) {
    input_script script;
    int line_no = 0;
    std::size_t pos = 0;
    // The test includes pos == text.size(), so empty text and text ending in a newline both yield
    // one last empty line, which has no words and ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw_line = text.substr(pos, end - pos);
        std::string_view line = raw_line;
        pos = end + 1;
        ++line_no;
        // Cuts at the first "#" wherever it stands, even inside a word. Only key lines get a
        // second look at the uncut text, in parse_key.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = split_words(line);
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        // Handled before the time is parsed, because a frame line starts with its keyword. Lengths
        // are kept in file order and never sorted; zero is accepted.
        if (words[0] == "frame") {
            expect_count(words, 2, line_no, "frame SECONDS");
            const float dt = parse_float(words[1], line_no, "the frame length");
            if (dt < 0) throw script_error(line_no, "a frame length cannot be negative");
            script.frame_lengths.push_back(dt);
            continue;
        }
        script_action a;
        a.line = line_no;
        double t = 0;
        // Times are parsed as double, unlike the other decimal values, which lets format_action
        // write them back without loss.
        if (!parse_number(words[0], t) || !std::isfinite(t) || t < 0)
            throw script_error(line_no, "expected a time in seconds, got \"" + std::string(words[0]) + "\"");
        a.time = t;
        if (words.size() < 2) throw script_error(line_no, "missing action after the time");
        const std::string_view verb = words[1];
        if (verb == "key") {
            a.what = script_action::kind::key;
            parse_key(raw_line, words, line_no, a);
        } else if (verb == "button") {
            expect_count(words, 4, line_no, "T button OBJECT_NAME down|up|click");
            if (words[3] != "down" && words[3] != "up" && words[3] != "click")
                throw script_error(line_no, "button action must be down, up or click");
            a.what = script_action::kind::button;
            a.target = words[2];
            a.argument = words[3];
        } else if (verb == "joystick") {
            expect_count(words, 4, line_no, "T joystick H V");
            a.what = script_action::kind::joystick;
            a.x = parse_float(words[2], line_no, "H");
            a.y = parse_float(words[3], line_no, "V");
            if (std::abs(a.x) > 1 || std::abs(a.y) > 1)
                throw script_error(line_no, "joystick values lie in [-1, 1]");
        } else if (verb == "scroll") {
            expect_count(words, 4, line_no, "T scroll OBJECT_NAME VALUE");
            a.what = script_action::kind::scroll;
            a.target = words[2];
            a.x = parse_float(words[3], line_no, "VALUE");
            if (a.x < 0 || a.x > 1) throw script_error(line_no, "scroll values lie in [0, 1]");
        } else if (verb == "call") {
            expect_count(words, 4, line_no, "T call COMPONENT_TYPE OPERATION");
            a.what = script_action::kind::call;
            a.target = words[2];
            a.argument = words[3];
        } else if (verb == "load") {
            expect_count(words, 3, line_no, "T load SCENE");
            a.what = script_action::kind::load;
            a.target = words[2];
            // Without a scene list any name is accepted here. With one, an unknown name fails
            // while parsing instead of in the middle of a run, and the message lists the known
            // scenes.
            if (scenes && std::find(scenes->begin(), scenes->end(), a.target) == scenes->end()) {
                std::string known;
                for (const auto& n : *scenes) known += (known.empty() ? "" : ", ") + n;
                throw script_error(line_no, "no scene named \"" + a.target + "\" (scenes: " + known + ")");
            }
        } else if (verb == "bot") {
            expect_count(words, 3, line_no, "T bot on|off");
            if (words[2] != "on" && words[2] != "off") throw script_error(line_no, "bot must be on or off");
            a.what = script_action::kind::bot;
            a.argument = words[2];
        } else if (verb == "focus") {
            expect_count(words, 3, line_no, "T focus on|off");
            if (words[2] != "on" && words[2] != "off") throw script_error(line_no, "focus must be on or off");
            a.what = script_action::kind::focus;
            a.argument = words[2];
        } else if (verb == "pointer") {
            // Only a minimum can be checked at first: the exact count depends on the action in
            // word 3, four words for "up" and six for "down" or "move".
            if (words.size() < 4)
                throw script_error(line_no, "expected \"T pointer ID down|move X Y\" or \"T pointer ID up\"");
            a.what = script_action::kind::pointer;
            if (!parse_number(words[2], a.pointer_id) || a.pointer_id < 0)
                throw script_error(line_no, "expected a pointer id, got \"" + std::string(words[2]) + "\"");
            a.argument = words[3];
            if (a.argument == "up") {
                expect_count(words, 4, line_no, "T pointer ID up");
            } else if (a.argument == "down" || a.argument == "move") {
                expect_count(words, 6, line_no, "T pointer ID down|move X Y");
                a.x = parse_float(words[4], line_no, "X");
                a.y = parse_float(words[5], line_no, "Y");
            } else {
                throw script_error(line_no, "pointer action must be down, move or up");
            }
        } else if (verb == "axis") {
            expect_count(words, 4, line_no, "T axis NAME VALUE");
            a.what = script_action::kind::axis;
            a.target = words[2];
            a.x = parse_float(words[3], line_no, "VALUE");
            if (std::abs(a.x) > 1) throw script_error(line_no, "axis values lie in [-1, 1]");
        } else if (verb == "quit") {
            expect_count(words, 2, line_no, "T quit");
            a.what = script_action::kind::quit;
        } else {
            throw script_error(line_no, "unknown action \"" + std::string(verb) + "\"");
        }
        // One check covers all verbs; a target or argument left empty passes.
        if (!valid_utf8(a.target) || !valid_utf8(a.argument))
            throw script_error(line_no, "names must be UTF-8 text");
        script.actions.push_back(std::move(a));
        if (end == text.size()) break;
    }
    // Stability matters for a press and a release at the same time: swapped, the key would be
    // released before it was pressed and then stay down.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const script_action& a, const script_action& b) { return a.time < b.time; });
    return script;
}

input_script load_input_script(const std::string& path, const std::vector<std::string>* scenes) {
    // Binary mode passes the bytes on unchanged on every platform; split_words deals with carriage
    // returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read script file " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        return parse_input_script(buffer.str(), scenes);
    } catch (const script_error& e) {
        throw script_error(path, e.line(), e.problem());
    }
}

// The inverse of the parser for one action: the word order here must match what parse_input_script
// expects for the verb. The source line number is not written.
std::string format_action(const script_action& a) {
    char time[32];
    // Round-trip precision: a replay must see exactly the recorded times.
    std::snprintf(time, sizeof time, "%.17g", a.time);
    std::string out = time;
    char num[64];
    switch (a.what) {
        case script_action::kind::key:
            return out + " key " + a.target + " " + a.argument;
        case script_action::kind::button:
            return out + " button " + a.target + " " + a.argument;
        case script_action::kind::joystick:
            // Nine significant digits are enough to restore any float exactly, as seventeen are
            // for the double time.
            std::snprintf(num, sizeof num, " joystick %.9g %.9g", a.x, a.y);
            return out + num;
        case script_action::kind::scroll:
            std::snprintf(num, sizeof num, " %.9g", a.x);
            return out + " scroll " + a.target + num;
        case script_action::kind::call:
            return out + " call " + a.target + " " + a.argument;
        case script_action::kind::load:
            return out + " load " + a.target;
        case script_action::kind::bot:
            return out + " bot " + a.argument;
        case script_action::kind::focus:
            return out + " focus " + a.argument;
        case script_action::kind::quit:
            return out + " quit";
        case script_action::kind::pointer:
            // A release carries no position, and the parser rejects "up" followed by more words.
            if (a.argument == "up") return out + " pointer " + std::to_string(a.pointer_id) + " up";
            std::snprintf(num, sizeof num, " %.9g %.9g", a.x, a.y);
            return out + " pointer " + std::to_string(a.pointer_id) + " " + a.argument + num;
        case script_action::kind::axis:
            std::snprintf(num, sizeof num, " %.9g", a.x);
            return out + " axis " + a.target + num;
    }
    return out;
}

}  // namespace engine
