// The game in a window, measured from the outside: start-up to the first presented frame
// (`starward --frames 1`) paired with bare_window (an SDL2 + GL 3.3 window that clears and
// swaps once) in the same run, warm and with Mesa's shader disk cache off; peak resident
// memory of the main menu and of mission 18 with the autopilot; what the renderer holds by
// part and what the sound bank holds; and the frame rate of mission 18 at 1280x720 and
// 1920x1080 with adaptive resolution on and off. The load average is printed beside them.
//
//     window_bench [--quick]      (SDL's offscreen driver unless SDL_VIDEODRIVER is set)
//     window_bench --memory       (only the peak memory and the memory report, three times)
//
// Times are wall time from the start of the process to its exit, so the game's are an
// upper bound of its time to the first presented frame (its exit is counted too).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/synth/sound_bank.h"

namespace {

namespace fs = std::filesystem;

const std::string binary_dir = STARWARD_BINARY_DIR;
const std::string game = binary_dir + "/starward";
const std::string bare = binary_dir + "/bench/bare_window";

struct outcome {
    double seconds = 0;
    double peak_mib = 0;
    int status = -1;
    std::string err;  // the child's stderr
};

outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    const fs::path err_path = fs::temp_directory_path() / ("window_bench_err_" + std::to_string(getpid()));
    std::fflush(stdout);  // or the child's freopen would write our buffered lines again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (!std::freopen(err_path.c_str(), "w", stderr)) _exit(127);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    outcome o;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err_path);
    std::stringstream ss;
    ss << in.rdbuf();
    o.err = ss.str();
    fs::remove(err_path);
    return o;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string load_average() {
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3) return "?";
    char b[64];
    std::snprintf(b, sizeof b, "%.1f %.1f %.1f", l[0], l[1], l[2]);
    return b;
}

// A fresh save for each run, so every run starts from the first launch.
std::string fresh_save() {
    const fs::path dir = fs::temp_directory_path() / ("window_bench_save_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::map<std::string, std::string> base_env() {
    std::map<std::string, std::string> env;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    env["SDL_VIDEODRIVER"] = driver ? driver : "offscreen";
    env["SDL_AUDIODRIVER"] = "dummy";
    return env;
}

void check(const outcome& o, const char* what) {
    if (o.status != 0) {
        std::fprintf(stderr, "window_bench: %s failed (status %d): %s\n", what, o.status, o.err.c_str());
        std::exit(1);
    }
}

void start_up(int pairs, bool cache) {
    auto env = base_env();
    if (!cache) env["MESA_SHADER_CACHE_DISABLE"] = "true";
    std::vector<double> bare_s, game_s, ratios, bare_peak;
    // One of each first, unmeasured, so that a warm run has a warm cache.
    if (cache) {
        check(run({bare}, env), "bare_window");
        check(run({game, "--frames", "1", "--save-dir", fresh_save()}, env), "starward --frames 1");
    }
    for (int i = 0; i < pairs; ++i) {
        const outcome b = run({bare}, env);
        check(b, "bare_window");
        const outcome g = run({game, "--frames", "1", "--save-dir", fresh_save()}, env);
        check(g, "starward --frames 1");
        bare_s.push_back(b.seconds);
        game_s.push_back(g.seconds);
        ratios.push_back(g.seconds / b.seconds);
        bare_peak.push_back(b.peak_mib);
    }
    std::printf(
        "start-up %-9s starward --frames 1 median %6.0f ms | bare window %4.0f ms | paired ratio median %.2f "
        "(goal <= 3.5%s) | load %s\n",
        cache ? "warm" : "no cache", median(game_s) * 1e3, median(bare_s) * 1e3, median(ratios),
        cache ? "" : ", and <= 700 ms", load_average().c_str());
    if (cache) std::printf("peak RSS  bare window %.1f MiB\n", median(bare_peak));
}

std::string memory_line(const std::string& err) {
    const auto at = err.find("memory ");
    if (at == std::string::npos) return "(no memory report)";
    return err.substr(at + 7, err.find('\n', at) - at - 7);
}

std::string exit_line(const std::string& err) {
    const auto at = err.find("memory at exit: ");
    if (at == std::string::npos) return "(no split at exit)";
    return err.substr(at + 7, err.find('\n', at) - at - 7);
}

// Frames and seconds from the state dump, to a frame rate.
double frame_rate(const std::string& dump) {
    std::ifstream in(dump);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    auto number = [&](const char* key) {
        const auto at = s.find(std::string("\"") + key + "\"");
        return at == std::string::npos ? 0.0 : std::atof(s.c_str() + s.find(':', at) + 1);
    };
    const double t = number("unscaled_time");
    return t > 0 ? number("frames") / t : 0.0;
}

void peak_memory(double mission_seconds) {
    auto env = base_env();
    env["STARWARD_MEMORY_REPORT"] = std::string("1");
    const outcome bare_run = run({bare}, env);
    check(bare_run, "bare_window");
    const outcome menu = run({game, "--seconds", "5", "--save-dir", fresh_save()}, env);
    check(menu, "main menu");
    const outcome m18 = run({game, "--scene", "one_way", "--pref", "level_no=18", "--bot", "--seconds",
                             std::to_string(mission_seconds), "--save-dir", fresh_save()},
                            env);
    check(m18, "mission 18");
    std::printf(
        "peak RSS  main menu 5 s %.1f MiB (bare + %.1f) | mission 18 autopilot %.0f s %.1f MiB (bare + %.1f) "
        "| "
        "goal <= bare + 64 | load %s\n",
        menu.peak_mib, menu.peak_mib - bare_run.peak_mib, mission_seconds, m18.peak_mib,
        m18.peak_mib - bare_run.peak_mib, load_average().c_str());
    std::printf("memory    main menu:  %s\n", memory_line(menu.err).c_str());
    std::printf("memory    mission 18: %s\n", memory_line(m18.err).c_str());
    // The split of the process at its exit: the driver's code is file-backed; the game's data
    // and the driver's buffers and compiled programs are anonymous.
    std::printf("memory    main menu:  %s\n", exit_line(menu.err).c_str());
    std::printf("memory    mission 18: %s\n", exit_line(m18.err).c_str());
}

void sound_memory() {
    const auto bank =
        engine::synth::sound_bank::from_file(std::string(STARWARD_SOURCE_DIR) + "/data/sounds.json");
    bank->prepare_in_background();
    bank->wait_for_background();
    const auto m = bank->memory_report();
    // One piece playing, its stream filled: its ring (16-bit mono) and its synthesis state.
    engine::synth::sound_bank::options quiet;
    quiet.threads = false;
    const auto music =
        engine::synth::sound_bank::from_file(std::string(STARWARD_SOURCE_DIR) + "/data/sounds.json", quiet);
    const auto stream = music->clip("level_music")->open_stream();
    while (music->pump_units(16) > 0) {
    }
    const auto playing = music->memory_report();
    const double mib = 1024.0 * 1024.0;
    std::printf(
        "memory    sound bank: every effect made %.2f MiB as 16-bit samples (peak %.2f MiB); each playing "
        "piece of music adds %.2f MiB (a %.2f MiB ring of %zu samples and its synthesis)\n",
        static_cast<double>(m.effect_bytes) / mib, static_cast<double>(m.peak_bytes) / mib,
        static_cast<double>(playing.stream_bytes) / mib,
        static_cast<double>(stream->capacity() * sizeof(std::int16_t)) / mib, stream->capacity());
}

void frame_times(double seconds) {
    const std::string sizes[] = {"1280x720", "1920x1080"};
    for (const std::string& size : sizes) {
        for (int full : {0, 1}) {
            auto env = base_env();
            env["STARWARD_WINDOW"] = size;
            env["STARWARD_MEMORY_REPORT"] = std::string("1");
            const std::string dump = fresh_save() + "_dump.json";
            const outcome o = run({game, "--scene", "one_way", "--pref", "level_no=18", "--pref",
                                   full ? "full_resolution=1" : "full_resolution=0", "--bot", "--seconds",
                                   std::to_string(seconds), "--save-dir", fresh_save(), "--dump-state", dump},
                                  env);
            check(o, "mission 18 frame rate");
            const double fps = frame_rate(dump);
            fs::remove(dump);
            const std::string mem = memory_line(o.err);
            const auto scale_at = mem.find("scene_scale ");
            std::printf(
                "frames    mission 18 %-9s adaptive %-3s %5.1f fps, %5.1f ms a frame (goal at 1920x1080 "
                "with it on: >= 55 fps) scale at the end %s | load %s\n",
                size.c_str(), full ? "off" : "on", fps, fps > 0 ? 1000.0 / fps : 0.0,
                scale_at == std::string::npos ? "?" : mem.substr(scale_at + 12).c_str(),
                load_average().c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const bool memory_only = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    for (const std::string& p : {game, bare})
        if (!fs::exists(p)) {
            std::fprintf(stderr, "window_bench: %s is missing; build the starward and bare_window targets\n",
                         p.c_str());
            return 1;
        }
    std::printf("window_bench: video driver %s, %ld processors, load %s\n",
                base_env()["SDL_VIDEODRIVER"].c_str(), sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
    if (memory_only) {
        for (int i = 0; i < 3; ++i) peak_memory(8.0);
        fs::remove_all(fresh_save());
        return 0;
    }
    start_up(quick ? 3 : 7, true);
    start_up(quick ? 2 : 5, false);
    peak_memory(quick ? 8.0 : 20.0);
    sound_memory();
    frame_times(quick ? 8.0 : 20.0);
    fs::remove_all(fresh_save());
    return 0;
}
