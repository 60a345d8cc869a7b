// Which folder may include which, checked on the source tree: the engine knows nothing of
// the game or the executables, only engine/platform/ talks to SDL and OpenGL, app/ sees
// the game through game/game.h alone, and each game folder includes only the folders its
// library declares (game/CMakeLists.txt, written to game_modules.txt at configure time).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct source_file {
    std::string path;  // relative to the source tree, with "/"
    std::string text;
};

using module_graph = std::map<std::string, std::set<std::string>>;

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// never scanned.
bool starts_with(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The entries are prefixes of the header as written: "SDL_" covers a name such as SDL_image.h, and
// "GLES" covers GLES2/ and GLES3/ alike.
bool is_platform_header(const std::string& header) {
    for (const char* prefix : {"SDL2/", "SDL.h", "SDL_", "GL/", "GLES", "EGL/", "epoxy/", "KHR/"})
        if (starts_with(header, prefix)) return true;
    return false;
}

// The header named by an include line, or empty for any other line.
std::string included_header(const std::string& line) {
    // Blanks may stand before and after the "#". In "  # include <GL/gl.h>" i moves to 2, then 4,
    // then 12, and the result is GL/gl.h. A commented-out include fails here because its first
    // character is a slash.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
    i = line.find_first_not_of(" \t", i + 7);
    // This also turns away words that merely begin with "include", such as include_next, since the
    // next character is neither a quote nor an angle bracket.
    if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) return "";
    const char close = line[i] == '<' ? '>' : '"';
    const std::size_t end = line.find(close, i + 1);
    return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

// The game folder a path lies in ("game/ship/x.h" -> "ship"); empty for game/game.h.
std::string game_folder(const std::string& path) {
    // The 5 used below is the length of "game/". For "game/ship/x.h" the next slash is at 9, so
    // four characters from 5 give "ship".
    if (!starts_with(path, "game/")) return "";
    const auto slash = path.find('/', 5);
    return slash == std::string::npos ? "" : path.substr(5, slash - 5);
}

// Checks each include against four rules and returns one message per breach. The rules exclude one
// another by path or header, so a single include yields at most one message; the tests below count
// on that.
std::vector<std::string> problems(const std::vector<source_file>& files, const module_graph& graph) {
    std::vector<std::string> out;
    for (const auto& f : files) {
        std::istringstream lines(f.text);
        std::string line;
        int no = 0;
        while (std::getline(lines, line)) {
            // Counted before any line is skipped, so the number in a message is the real line in
            // the file.
            ++no;
            const std::string header = included_header(line);
            if (header.empty()) continue;
            const std::string where = f.path + ":" + std::to_string(no) + ": ";
            // The start-up benchmark's floor is a bare SDL window by definition.
            const bool in_platform =
                f.path.find("engine/platform/") != std::string::npos || f.path == "bench/bare_window.cpp";
            // Only paths that begin with engine/ are bound by this rule; tests/engine/ may include
            // the game.
            if (starts_with(f.path, "engine/") &&
                (starts_with(header, "game/") || starts_with(header, "app/")))
                out.push_back(where + "the engine includes " + header);
            // in_platform looks for the folder anywhere in the path, so tests under
            // tests/engine/platform/ may use these headers too.
            if (!in_platform && is_platform_header(header))
                out.push_back(where + "only engine/platform/ may include " + header);
            if (starts_with(f.path, "app/") && starts_with(header, "game/") && header != "game/game.h")
                out.push_back(where + "app/ reaches the game through game/game.h, not " + header);
            const std::string from = game_folder(f.path), to = game_folder(header);
            // Either name is empty outside the game folders and for game/game.h itself, so those
            // includes pass, as do includes within one folder.
            if (!from.empty() && !to.empty() && from != to) {
                const auto deps = graph.find(from);
                // A folder with no entry in the graph counts as having no dependencies. Only
                // direct ones are looked up: a dependency reached through another folder must
                // still be declared.
                if (deps == graph.end() || !deps->second.contains(to))
                    out.push_back(where + "game/" + from + " includes " + header +
                                  " but its library does not " + "depend on game/" + to);
            }
        }
    }
    return out;
}

// A cycle in the declared graph, as "a -> b -> a"; empty when there is none.
std::string cycle(const module_graph& graph) {
    // A name not yet seen reads as 0 through operator[], which means unvisited.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    // Depth-first walk; it is held in a std::function so that the lambda can call itself.
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        // A name that appears only as a dependency has no entry of its own and ends the walk
        // there.
        if (const auto it = graph.find(n); it != graph.end())
            for (const auto& d : it->second) {
                if (!found.empty()) break;
                // Meeting a name that is still on the current path closes a cycle. One already
                // done is harmless: hud and ship may both depend on core.
                if (state[d] == 1) {
                    for (const auto& p : path) found += p + " -> ";
                    found += d;
                } else if (state[d] == 0) {
                    visit(d);
                }
            }
        // The name must leave the path and be marked done, or a second route to it would be taken
        // for a cycle.
        path.pop_back();
        state[n] = 2;
    };
    // Starts from every name not yet visited, since parts of the graph may be unconnected.
    for (const auto& [n, deps] : graph)
        if (found.empty() && state[n] == 0) visit(n);
    return found;
}

// Reads lines of the form "name: dep dep", with the dependencies separated by blanks; lines
// without a colon are skipped. A file that cannot be opened gives an empty graph, which the
// caller's first assertion catches.
module_graph read_graph(const fs::path& file) {
    module_graph g;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Indexing creates the entry even when nothing follows the colon, so a library without
        // dependencies is still known to the graph.
        auto& deps = g[line.substr(0, colon)];
        std::istringstream words(line.substr(colon + 1));
        std::string d;
        while (words >> d) deps.insert(d);
    }
    return g;
}

std::vector<source_file> source_tree() {
    const fs::path root = STARWARD_SOURCE_DIR;
    std::vector<source_file> files;
    for (const char* top : {"engine", "game", "app", "tests", "bench", "fuzz"})
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc"))
                continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            // The rules compare prefixes such as "engine/", so paths are made relative to the root
            // and given forward slashes on every platform.
            files.push_back({fs::relative(e.path(), root).generic_string(), text.str()});
        }
    return files;
}

TEST(Layering, TheSourceTreeKeepsItsLayers) {
    const module_graph graph = read_graph(fs::path(STARWARD_BINARY_DIR) / "game_modules.txt");
    // Without these guards an empty graph would have no cycle, and the check below would pass
    // having tested nothing.
    ASSERT_TRUE(graph.contains("core") && graph.contains("scenes") && graph.contains("bot"))
        << "game_modules.txt lists the game's libraries";
    EXPECT_EQ(cycle(graph), "");
    const auto files = source_tree();
    // Likewise, a walk that found few or no files would report no problems.
    ASSERT_GT(files.size(), 100u);
    // ADD_FAILURE does not stop the test, so one run lists every breach.
    for (const auto& p : problems(files, graph)) ADD_FAILURE() << p;
}

TEST(Layering, EachRuleCatchesItsBreach) {
    // Here hud may include core, and ship may include both. The name menus is absent, which
    // exercises the case of a folder with no entry.
    const module_graph graph{{"core", {}}, {"hud", {"core"}}, {"ship", {"core", "hud"}}};
    struct breach {
        source_file file;
        std::string problem;  // empty: allowed
    };
    const breach cases[] = {
        {{"engine/core/world.cpp", "#include \"game/core/game_statics.h\"\n"}, "the engine includes game/"},
        {{"engine/render/mesh.h", "#include <vector>\n  #include \"app/runner.h\"\n"},
         ":2: the engine includes app/"},
        {{"engine/render/mesh.cpp", "#include <epoxy/gl.h>\n"},
         "only engine/platform/ may include epoxy/gl.h"},
        {{"game/hud/bar.cpp", "#include <SDL.h>\n"}, "only engine/platform/ may include SDL.h"},
        {{"tests/engine/core/t.cpp", "# include <GL/gl.h>\n"}, "only engine/platform/ may include GL/gl.h"},
        {{"app/session.cpp", "#include \"game/scenes/scenes.h\"\n"}, "through game/game.h"},
        {{"game/hud/bar.cpp", "#include \"game/ship/ship_controller.h\"\n"}, "does not depend on game/ship"},
        {{"game/menus/x.cpp", "#include \"game/core/saved_progress.h\"\n"}, "does not depend on game/core"},
        {{"engine/platform/sdl/app.cpp", "#include <SDL2/SDL.h>\n#include <epoxy/gl.h>\n"}, ""},
        {{"tests/engine/platform/t.cpp", "#include <SDL.h>\n"}, ""},
        {{"bench/bare_window.cpp", "#include <SDL2/SDL.h>\n"}, ""},
        {{"bench/window_bench.cpp", "#include <SDL2/SDL.h>\n"},
         "only engine/platform/ may include SDL2/SDL.h"},
        {{"app/session.cpp", "#include \"game/game.h\"\n#include \"engine/core/world.h\"\n"}, ""},
        {{"game/ship/s.cpp", "#include \"game/hud/bar.h\"\n#include \"game/game.h\"\n"}, ""},
        {{"game/hud/bar.cpp", "// #include \"game/ship/x.h\" is what we avoid\n"}, ""},
    };
    for (const auto& c : cases) {
        const auto found = problems({c.file}, graph);
        if (c.problem.empty()) {
            EXPECT_TRUE(found.empty()) << c.file.path << ": " << (found.empty() ? "" : found[0]);
        } else {
            // Must be an ASSERT, because found[0] is read next. The exact count also shows that no
            // other rule fires on the same file.
            ASSERT_EQ(found.size(), 1u) << c.file.path << " " << c.problem;
            EXPECT_NE(found[0].find(c.problem), std::string::npos) << found[0];
        }
    }
    // The map is walked in name order: core is done first, then match leads to ship, whose
    // dependency match is still on the path. That fixes where the expected text begins.
    EXPECT_EQ(cycle({{"core", {}}, {"ship", {"core", "match"}}, {"match", {"core", "ship"}}}),
              "match -> ship -> match");
}

}  // namespace
