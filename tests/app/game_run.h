// Runs the real game binary headless for the end-to-end tests: each test owns a fresh
// temporary save directory, runs one or more sessions in it with the scripts of
// tests/app/scripts/, and reads the state dump each session writes at its end.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace game_run {

namespace fs = std::filesystem;

inline fs::path binary() {
    return fs::path(STARWARD_BINARY_DIR) / "starward";
}
inline fs::path script(const std::string& name) {
    return fs::path(STARWARD_SOURCE_DIR) / "tests" / "app" / "scripts" / (name + ".txt");
}

// The first-launch values the main menu writes, as --pref arguments, for runs that start
// straight in a match.
inline std::vector<std::string> seeded_prefs() {
    return {"--pref",       "first_time=1",
            "--pref",       "unlocked_level=0",
            "--pref",       "user_price=2000",
            "--pref",       "ship_index=0",
            "--pref",       "current_bullet_index=0",
            "--pref",       "level_no=1",
            "--pref",       "pirate_score=200",
            "--pref",       "mission_reward=1000",
            "--pref-float", "ship_endurance_capacity=0.015"};
}

struct result {
    int exit_code = -1;
    nlohmann::json dump;
    std::string output;  // stdout and stderr

    int pref(const std::string& key) const {
        const auto& ints = dump.at("prefs").at("int");
        return ints.contains(key) ? ints.at(key).get<int>() : 0;
    }
    bool has_pref(const std::string& key) const { return dump.at("prefs").at("int").contains(key); }
    float float_pref(const std::string& key) const {
        const auto& floats = dump.at("prefs").at("float");
        return floats.contains(key) ? floats.at(key).get<float>() : 0.0f;
    }
    // Log lines that contain `fragment`.
    std::vector<std::string> log_with(const std::string& fragment) const {
        std::vector<std::string> out;
        for (const auto& line : dump.at("log"))
            if (line.get<std::string>().find(fragment) != std::string::npos) out.push_back(line);
        return out;
    }
    int sound_plays(const std::string& name) const {
        int n = 0;
        for (const auto& s : dump.at("sounds")) n += s.at("name") == name;
        return n;
    }
    std::vector<std::string> scene_loads() const {
        std::vector<std::string> out;
        for (const auto& l : dump.at("scene_loads")) out.push_back(l.at("name"));
        return out;
    }
};

// A fresh, empty save directory, removed with the object.
class save_dir {
public:
    save_dir() {
        std::string pattern = (fs::temp_directory_path() / "starward_e2e_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~save_dir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    save_dir(const save_dir&) = delete;
    save_dir& operator=(const save_dir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

enum class frontend { headless, window };

// Runs one session of `program` (the build's game binary by default) in `dir` with the given
// extra arguments; every run dumps its state (with the objects when `objects`). A window run
// uses SDL's offscreen driver unless a display is set up, and has leak checks off under the
// sanitizers: Mesa's software GL allocates from the shader code it compiles, which
// LeakSanitizer cannot attribute.
// `extra_env` entries ("NAME=value") are added to the environment; in a window run they may
// replace the dummy sound driver (SDL_AUDIODRIVER).
// Runs argv[0] with these arguments and environment, its stdout and stderr into `output`,
// and returns its wait status.
inline int spawn_and_wait(std::vector<std::string> argv, std::vector<std::string> env,
                          const fs::path& output) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    std::vector<char*> raw_env;
    for (auto& e : env) raw_env.push_back(e.data());
    raw_env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), raw_env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

inline result run(const save_dir& dir, std::vector<std::string> args, bool objects = false,
                  frontend mode = frontend::headless, const fs::path& program = binary(),
                  const std::vector<std::string>& extra_env = {}) {
    static int serial = 0;
    const std::string tag = std::to_string(serial++);
    const fs::path dump = dir.path() / ("dump_" + tag + ".json");
    const fs::path output = dir.path() / ("output_" + tag + ".txt");
    std::vector<std::string> argv{program.string(), "--save-dir", (dir.path() / "save").string(),
                                  "--dump-state", dump.string()};
    if (mode == frontend::headless) argv.insert(argv.begin() + 1, "--headless");
    if (objects) argv.push_back("--dump-objects");
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (mode == frontend::window &&
            (entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("SDL_AUDIODRIVER=")))
            continue;
        env.push_back(entry);
    }
    if (mode == frontend::window) {
        if (!std::getenv("SDL_VIDEODRIVER")) env.push_back("SDL_VIDEODRIVER=offscreen");
        bool own_driver = false;
        for (const auto& e : extra_env) own_driver = own_driver || e.starts_with("SDL_AUDIODRIVER=");
        if (!own_driver) env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    const int status = spawn_and_wait(argv, env, output);

    result r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    r.output = text.str();
    std::ifstream in(dump);
    if (in) r.dump = nlohmann::json::parse(in, nullptr, false);
    return r;
}

}  // namespace game_run
