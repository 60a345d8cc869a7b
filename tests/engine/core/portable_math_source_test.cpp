// The simulation takes its trigonometry from engine::portable only: a direct call of the C
// library's (std::sin, sinf, ::atan2, glm::angleAxis, glm::slerp...) would make a recording
// replay differently in the browser than on the desktop. This reads the source tree and
// fails on every such call, with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders whose code computes the game's state.
const char* const covered[] = {"engine", "game"};
// Code that never feeds the game state: the platform layer (window, GL, input devices,
// sound output) and sound synthesis (what it computes only reaches the speakers), and the
// portable functions themselves.
const char* const never_simulation[] = {"engine/platform", "engine/audio", "engine/core/portable_math.h",
                                        "engine/core/portable_math.cpp"};

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes of non-ASCII text.
bool is_ident(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The source with comments, string and character literals blanked out (newlines kept, so
// that line numbers stay right).
std::string code_only(std::string_view src) {
    // The scan reads src and writes only to out, which keeps the same length, so a position means
    // the same place in both.
    std::string out(src);
    std::size_t i = 0;
    // Half-open range. The bound on out.size() is needed because a caller may pass an end beyond
    // the text, as the quote branch does for a literal cut off by the end of the file.
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < src.size()) {
        // Stops on the newline without consuming it; a comment on the last line runs to the end of
        // the text.
        if (src.compare(i, 2, "//") == 0) {
            const std::size_t end = src.find('\n', i);
            blank(i, end == std::string_view::npos ? src.size() : end);
            i = end == std::string_view::npos ? src.size() : end;
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? src.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (src.compare(i, 2, "R\"") == 0 && (i == 0 || !is_ident(src[i - 1]))) {
            // A raw string ends only at its own delimiter. For R"js( the two characters between
            // the quote and the bracket are taken, which makes the closing text )js" and lets
            // quotes inside pass. This branch has to come before the plain quote one, which would
            // stop at the first inner quote.
            const std::size_t open = src.find('(', i);
            std::string close(1, ')');
            close.append(src.substr(i + 2, open - i - 2)).push_back('"');
            const std::size_t end = src.find(close, open);
            const std::size_t stop = end == std::string_view::npos ? src.size() : end + close.size();
            blank(i, stop);
            i = stop;
        } else if (src[i] == '"' ||
                   (src[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(src[i - 1]))))) {
            // A quote after a hex digit is a digit separator (1'000), not a character literal.
            const char q = src[i];
            // A backslash skips two characters, so an escaped quote does not end the literal. A
            // newline does end the search, which limits the damage of an unpaired quote to its own
            // line.
            std::size_t k = i + 1;
            while (k < src.size() && src[k] != q && src[k] != '\n') k += src[k] == '\\' ? 2 : 1;
            blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The C library's trigonometry, by its C and C++ names.
const std::vector<std::string>& libm_names() {
    // Built once, on the first call: 14 base names times three suffixes give 42 entries.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* n : {"sin", "cos", "tan", "asin", "acos", "atan", "atan2", "sinh", "cosh", "tanh",
                              "asinh", "acosh", "atanh", "sincos"})
            for (const char* suffix : {"", "f", "l"}) out.push_back(std::string(n) + suffix);
        return out;
    }();
    return names;
}

// glm functions that call the C library's trigonometry inside.
const std::vector<std::string> glm_trig = {
    "sin",
    "cos",
    "tan",
    "asin",
    "acos",
    "atan",
    "sinh",
    "cosh",
    "tanh",
    "asinh",
    "acosh",
    "atanh",
    "angleAxis",
    "slerp",
    "eulerAngles",
    "pitch",
    "yaw",
    "roll",
    "angle",
    "rotate",
    "rotateX",
    "rotateY",
    "rotateZ",
    "orientedAngle",
    "perspective",
    "perspectiveFov",
    "perspectiveLH",
    "perspectiveRH",
    "infinitePerspective",
    "yawPitchRoll",
    "orientate3",
    "orientate4",
    "eulerAngleX",
    "eulerAngleY",
    "eulerAngleZ",
    "eulerAngleXY",
    "eulerAngleYX",
    "eulerAngleXYZ",
    "eulerAngleYXZ",
    "eulerAngleZYX",
};

// One hit: the line counted from 1, and the name with its qualifier as found, such as "std::sin"
// or plain "sinf".
struct finding {
    int line;
    std::string call;
};

// Calls of the platform's trigonometry in one source text.
std::vector<finding> platform_trig_calls(std::string_view source) {
    // Blanking keeps length and newlines, so positions found in this copy give the line numbers of
    // the real source.
    const std::string code = code_only(source);
    std::vector<finding> found;
    // Counts newlines from the start each time, which is affordable because it runs only for hits.
    auto line_of = [&](std::size_t pos) {
        return 1 + static_cast<int>(std::count(code.begin(), code.begin() + pos, '\n'));
    };
    std::size_t i = 0;
    while (i < code.size()) {
        // Moves on to the first character of a word. Words are compared whole, so my_sin and sine
        // do not match sin. Numbers count as words too, but match no listed name.
        if (!is_ident(code[i]) || (i > 0 && is_ident(code[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && is_ident(code[end])) ++end;
        const std::string name = code.substr(i, end - i);
        // What qualifies the name: "std::", "glm::", "::", "portable::", "." ...
        std::size_t q = i;
        while (q > 0 && code[q - 1] == ' ') --q;
        // Stays empty for a bare name, which is judged more strictly below than a member call or a
        // name from some other namespace.
        std::string qualifier;
        if (q >= 2 && code.compare(q - 2, 2, "::") == 0) {
            // Takes only the nearest scope: engine::portable::atan2 yields "portable::", which no
            // rule below rejects. For ::cos no word precedes the colons, so the qualifier is just
            // "::".
            std::size_t s = q - 2;
            while (s > 0 && is_ident(code[s - 1])) --s;
            qualifier = code.substr(s, q - s);
        } else if (q >= 1 && code[q - 1] == '.') {
            qualifier = ".";
        } else if (q >= 2 && code.compare(q - 2, 2, "->") == 0) {
            qualifier = "->";
        }
        // Blanks and newlines may stand between the name and its bracket, so "tan (x)" counts as a
        // call.
        std::size_t after = end;
        while (after < code.size() && (code[after] == ' ' || code[after] == '\n')) ++after;
        const bool called = after < code.size() && code[after] == '(';
        const bool libm = std::find(libm_names().begin(), libm_names().end(), name) != libm_names().end();
        const bool glm = std::find(glm_trig.begin(), glm_trig.end(), name) != glm_trig.end();
        // A bare name is reported only when called, because a variable may well be named tan. A
        // "." or "->" before the name, or any other namespace, matches no branch and leaves this
        // false.
        bool bad = false;
        if (qualifier == "std::" || qualifier == "::")
            bad = libm;  // any mention: a call, or a pointer to the function
        else if (qualifier == "glm::")
            bad = glm;
        else if (qualifier.empty())
            bad = called &&
                  (libm || name == "angleAxis" || name == "eulerAngles" || name.rfind("__builtin_", 0) == 0);
        if (name.rfind("__builtin_", 0) == 0) {
            // Drops the 10 characters of "__builtin_" and decides afresh. The branch above marks
            // any bare builtin call as bad, so without this second look an unrelated builtin would
            // be reported as trigonometry.
            const std::string rest = name.substr(10);
            bad = std::find(libm_names().begin(), libm_names().end(), rest) != libm_names().end();
        }
        if (bad) found.push_back({line_of(i), qualifier + name});
        // Jumps past the whole word so that its tail is not examined as a name of its own.
        i = end;
    }
    return found;
}

TEST(PortableMathSource, TheCheckerFindsCallsAndIgnoresCommentsStringsAndOurOwn) {
    const std::string sample =
        "float a = std::sin(x);\n"                                               // 1
        "float b = sinf(x) + ::cos(y);\n"                                        // 2
        "auto q = glm::angleAxis(r, axis);\n"                                    // 3
        "auto f = static_cast<float (*)(float)>(std::atan2f);\n"                 // 4
        "// std::sin(x) in a comment\n"                                          // 5
        "log(\"call std::cos( here\");\n"                                        // 6
        "float c = portable::sin(x) + engine::portable::atan2(y, x);\n"          // 7
        "float d = wave.sin(x) + p->cos(y) + my_sin(x) + sine(x);\n"             // 8
        "/* glm::slerp(a, b, t) */ auto s = engine::slerp(a, b, t);\n"           // 9
        "auto m = glm::rotate(m, r, axis); int n = 1'000; float e = tan (x);\n"  // 10
        "double g = __builtin_acos(x); auto h = glm::mix(a, b, t);\n"            // 11
        "auto r = R\"js(Math.sin(std::cos(x)))js\"; char k = '(';\n";            // 12
    // The sample's rows 5 to 9 and 12 must yield nothing: they hold comments, strings, the
    // portable functions, member calls and longer names that merely contain or begin like a listed
    // one.
    const auto found = platform_trig_calls(sample);
    std::vector<std::string> got;
    for (const auto& f : found) got.push_back(std::to_string(f.line) + " " + f.call);
    const std::vector<std::string> expected = {"1 std::sin",       "2 sinf",           "2 ::cos",
                                               "3 glm::angleAxis", "4 std::atan2f",    "10 glm::rotate",
                                               "10 tan",           "11 __builtin_acos"};
    // The order counts as well: hits come in source order, so the two on row 2 are listed from
    // left to right.
    EXPECT_EQ(got, expected);
}

// Binary mode hands over the bytes as stored, without newline translation. An empty file gives an
// empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches the path itself or anything below it. The added slash keeps "engine/audio" from also
// covering a sibling such as "engine/audio_mix.cpp", and the equality lets a list entry be a
// single file.
bool under(const std::string& rel, const char* folder) {
    const std::string f(folder);
    return rel == f || rel.rfind(f + "/", 0) == 0;
}

TEST(PortableMathSource, SimulationCodeCallsNoPlatformTrigonometry) {
    // The build has to define this macro as the path of the source tree.
    const fs::path root = STARWARD_SOURCE_DIR;
    std::vector<std::string> violations;
    // Counts only files really scanned, after the extension and exemption filters.
    int files = 0;
    for (const char* top : covered) {
        // Must be an assertion that ends the test, since the directory iterator below throws on a
        // folder that does not exist.
        ASSERT_TRUE(fs::is_directory(root / top)) << "covered folder missing: " << top;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".inl") continue;
            // The generic form uses forward slashes on every platform, which the comparison with
            // never_simulation relies on.
            const std::string rel = fs::relative(entry.path(), root).generic_string();
            if (std::any_of(std::begin(never_simulation), std::end(never_simulation),
                            [&](const char* f) { return under(rel, f); }))
                continue;
            ++files;
            for (const auto& f : platform_trig_calls(read_file(entry.path())))
                violations.push_back(rel + ":" + std::to_string(f.line) + ": " + f.call);
        }
    }
    // Without this floor, a wrong root or a filter that drops too much would scan next to nothing
    // and pass.
    EXPECT_GT(files, 50) << "the source tree was not found under " << root;
    // All violations go into one message, so a single run shows everything there is to change.
    std::string list;
    for (const auto& v : violations) list += "\n  " + v;
    EXPECT_TRUE(violations.empty()) << "call engine::portable instead of the platform's trigonometry:"
                                    << list;
}

}  // namespace
