#include "app/session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "app/frontend.h"
#include "app/recording.h"
#include "app/state_dump.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/data/data_file.h"
#include "engine/input/input.h"
#include "engine/store/sqlite_store.h"
#include "engine/store/store.h"
#include "engine/widgets/widget_system.h"
#include "game/game.h"

namespace starward {

namespace {

// Resident memory of this process in KiB, from /proc (0 where there is none).
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

}  // namespace

session::session(const run_options& options) : opt_(options) {}

std::unique_ptr<session> session::start(const run_options& options, int& code) {
    std::unique_ptr<session> s(new session(options));
    code = s->set_up();
    if (code != exit_ok) return nullptr;
    return s;
}

session::~session() {
    rec_.reset();
    fe_.reset();
    if (save_) {
        if (world_) world_->store().commit();
        close_platform_save(*save_);
    }
    report_log_ = nullptr;
    world_.reset();
}

int session::set_up() {
    if (opt_.replay_file) {
        std::string problem;
        if (!read_recording_header(*opt_.replay_file, opt_, problem)) {
            std::fprintf(stderr, "starward: %s\n", problem.c_str());
            return exit_bad_input;
        }
    }
    if (opt_.data_dir) game::set_data_dir(*opt_.data_dir);
    game::register_scenes();
#ifdef STARWARD_DEVELOPER_BUILD
    game::register_development_scenes();
#endif
    if (!engine::scene_registry::find(opt_.scene)) {
        std::fprintf(stderr, "starward: no scene named \"%s\"; scenes:", opt_.scene.c_str());
        for (const auto& n : engine::scene_registry::names()) std::fprintf(stderr, " %s", n.c_str());
        std::fprintf(stderr, "\n");
        return exit_bad_input;
    }
    const auto& script_path = opt_.replay_file ? opt_.replay_file : opt_.script_file;
    if (script_path) {
        try {
            script_.load(*script_path, engine::scene_registry::names());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "starward: %s\n", e.what());
            return exit_bad_input;
        }
    }
    if (const int code = open_world(); code != exit_ok) return code;
    if (const int code = open_frontend_and_game(); code != exit_ok) return code;
    for (const auto& [key, value] : opt_.int_prefs) world_->store().write_int(key, value);
    for (const auto& [key, value] : opt_.float_prefs) world_->store().write_float(key, value);
    world_->store().commit();
    if (const int code = start_recording(); code != exit_ok) return code;
    start_first_scene();
    fixed_frame_ = 1.0f / float(opt_.fps);
    next_hash_step_ = opt_.hash_every > 0 ? std::uint64_t(opt_.hash_every) : 0;
    next_report_ = opt_.report_every;
    return exit_ok;
}

int session::open_world() {
    engine::world_config config;
    config.seed = opt_.seed;
    world_ = std::make_unique<engine::world>(config);
    if (opt_.log_file && !world_->log().open_file(*opt_.log_file)) {
        std::fprintf(stderr, "starward: cannot write the log file %s\n", opt_.log_file->c_str());
        return exit_bad_input;
    }
    // A game in a window may run for hours: it keeps only recent history in memory.
    const std::size_t history = opt_.history > 0 ? opt_.history : (opt_.headless ? 0 : 2000);
    world_->log().set_capacity(history);
    world_->audio().set_sound_log_capacity(history);

    // A game on a screen spreads a long scene build over a few frames and makes the match's
    // models in the spare time of its frames; headless runs build at once and make each
    // model when it is first needed (the game is the same).
    world_->set_spread_builds(!opt_.headless);
    // STARWARD_BUILD_SLICE_MS=0 runs one piece per frame (tests see every step of it).
    if (const char* slice = std::getenv("STARWARD_BUILD_SLICE_MS")) {
        char* end = nullptr;
        const double ms = std::strtod(slice, &end);
        if (end == slice || *end != '\0' || !(ms >= 0 && ms <= 1000)) {
            std::fprintf(stderr,
                         "starward: STARWARD_BUILD_SLICE_MS must be a number of milliseconds from 0 to 1000, "
                         "not \"%s\"\n",
                         slice);
            return exit_bad_input;
        }
        build_slice_ms_ = ms;
    }
    art_ahead_ = !opt_.headless;
    report_log_ = &world_->log();
    save_ = open_platform_save(opt_, save_dir_, [this](const std::string& m) {
        // The store names itself in its messages ("save: ...").
        const std::string line = m.starts_with("save: ") ? m : "save: " + m;
        if (report_log_)
            report_log_->write(line);
        else
            std::fprintf(stderr, "starward: %s\n", line.c_str());
    });
    world_->set_store(save_.get());
    watch_save();
    return exit_ok;
}

void session::watch_save() {
    const auto status = save_->status();
    if (status.saving == saving_) return;
    saving_ = status.saving;
    // Said once when it starts and once when it ends, on the terminal and in the log; the
    // menus show the reason for as long as it lasts.
    const std::string line = saving_ ? "progress is being saved again" : status.reason;
    std::fprintf(stderr, "starward: %s\n", line.c_str());
    world_->log().write("save: " + line);
}

int session::open_frontend_and_game() {
    fe_ = make_frontend(opt_);
    std::string problem;
    if (!fe_->open(*world_, problem)) {
        std::fprintf(stderr, "starward: %s\n", problem.c_str());
        return exit_bad_input;
    }
    // A headless run lays its scenes out for the size its screenshot is drawn at (the
    // window sets the size itself every frame). The platform layer has checked the value.
    if (const char* size = std::getenv("STARWARD_WINDOW"); size && opt_.headless) {
        int width = 0, height = 0;
        if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            world_->set_screen_size({static_cast<float>(width), static_cast<float>(height)});
    }
    try {
        game::install_game(*world_);
        game::validate_data();
    } catch (const engine::data_error& e) {
        std::fprintf(stderr, "starward: bad designer data: %s\n", e.what());
        return exit_bad_input;
    }
    return exit_ok;
}

int session::start_recording() {
    if (!opt_.record_file) return exit_ok;
    rec_ = std::make_unique<recorder>(std::ofstream(*opt_.record_file));
    if (!rec_->good()) {
        std::fprintf(stderr, "starward: cannot write the recording %s\n", opt_.record_file->c_str());
        return exit_bad_input;
    }
    rec_->header(opt_);
    world_->input().set_listener([this](const engine::input_event& e) { rec_->event(elapsed_, e); });
    return exit_ok;
}

void session::start_first_scene() {
    world_->load_scene_now(opt_.scene);
    if (opt_.campaign) game::start_campaign(*world_);
    if (opt_.bot) {
        if (rec_) {
            engine::script_action a;
            a.what = engine::script_action::kind::bot;
            a.argument = "on";
            rec_->action(a);
        }
        if (!game::set_autopilot(*world_, true)) world_->log().write("the first scene has no autopilot");
    }
}

bool session::over() const {
    if (world_->quit_requested() || fe_->close_requested()) return true;
    if (opt_.frames && (long long)world_->frame_count() >= *opt_.frames) return true;
    if (opt_.seconds && elapsed_ >= *opt_.seconds - 1e-9) return true;
    // A replay ends with its recording.
    return opt_.replay_file && script_.frame_lengths_used_up();
}

float session::frame_length() {
    if (const auto recorded = script_.next_frame_length()) {
        if (!opt_.headless) fe_->wait_for_frame();
        return *recorded;
    }
    return opt_.headless ? fixed_frame_ : fe_->wait_for_frame();
}

bool session::step() {
    if (over() || stopped_code_ != exit_ok) return false;
    if (frame_unfinished_) {
        // The screen keeps the last picture until the scene is built; the frames spent on
        // it do not count as game time.
        build_for_a_while();
        ++build_frames_;
        if (world_->building()) return true;
        frame_unfinished_ = false;
        world_->log().write("scene " + world_->scene_name() + " built over " + std::to_string(build_frames_) +
                            " frames");
        finish_frame();
        (void)fe_->wait_for_frame();
        return true;
    }
    try {
        script_.apply_due(*world_, *fe_, elapsed_, rec_.get());
    } catch (const engine::script_error& e) {
        // A script naming something that is not there stops the run; the state dump is
        // still written, as it stands at that line.
        std::fprintf(stderr, "starward: %s\n", e.what());
        world_->log().write(std::string("script stopped: ") + e.what());
        stopped_code_ = exit_bad_input;
        return false;
    }
    if (world_->quit_requested()) return false;
    const float dt = frame_length();
    if (!opt_.replay_file) fe_->poll(*world_);
    // Scripted presses and drags become pointer events, spread over frames.
    if (auto* ws = world_->system<engine::widget_system>()) ws->feed_scripted_input(*world_);
    if (rec_) rec_->frame(dt);
    world_->advance(dt);
    elapsed_ += dt;
    if (world_->building()) {
        build_for_a_while();
        frame_unfinished_ = world_->building();
        build_frames_ = 1;
        if (frame_unfinished_) return true;
    }
    finish_frame();
    if (art_ahead_) make_art_ahead();
    return true;
}

void session::make_art_ahead() {
    // A few milliseconds of each frame, at least one model, until all are made.
    constexpr double budget_ms = 3.0;
    const auto start = std::chrono::steady_clock::now();
    do {
        art_ahead_ = game::make_match_art_ahead();
    } while (art_ahead_ &&
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() <
                 budget_ms);
}

void session::finish_frame() {
    watch_save();
    print_hash_if_due();
    report_if_due();
    fe_->present(*world_);
}

void session::build_for_a_while() {
    // About two thirds of a 60 Hz frame (build_slice_ms_); the next piece starts only if
    // one as long as the last still fits.
    const double budget_ms = build_slice_ms_;
    using clock = std::chrono::steady_clock;
    const auto ms_since = [](clock::time_point t) {
        return std::chrono::duration<double, std::milli>(clock::now() - t).count();
    };
    const auto start = clock::now();
    while (world_->building()) {
        const auto piece_start = clock::now();
        world_->build_next_piece();
        if (ms_since(start) + ms_since(piece_start) > budget_ms) break;
    }
}

void session::print_hash_if_due() {
    if (next_hash_step_ == 0 || world_->physics_step_count() < next_hash_step_) return;
    std::printf("step %llu hash %016llx\n", static_cast<unsigned long long>(world_->physics_step_count()),
                static_cast<unsigned long long>(state_hash(*world_)));
    while (next_hash_step_ <= world_->physics_step_count()) next_hash_step_ += std::uint64_t(opt_.hash_every);
}

void session::report_if_due() {
    if (opt_.report_every <= 0 || elapsed_ < next_report_ - 1e-9) return;
    std::error_code ec;
    const auto wal =
        std::filesystem::file_size(save_dir_ / (std::string(engine::save_file_name) + "-wal"), ec);
    std::printf("report time %.1f game_time %.1f scene %s rss_kib %ld objects %zu wal_bytes %llu\n", elapsed_,
                world_->game_time(), world_->scene_name().c_str(), resident_kib(), world_->objects().size(),
                ec ? 0ULL : static_cast<unsigned long long>(wal));
    std::fflush(stdout);
    next_report_ += opt_.report_every;
}

int session::finish() {
    world_->finish_build();
    world_->store().commit();
    int code = exit_ok;
    std::string problem;
    if (opt_.screenshot && !fe_->screenshot(*world_, *opt_.screenshot, problem)) {
        std::fprintf(stderr, "starward: %s\n", problem.c_str());
        code = exit_internal_error;
    }
    if (opt_.dump_state) {
        std::ofstream out(*opt_.dump_state);
        out << state_json(*world_, opt_.dump_objects).dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "starward: cannot write the state dump %s\n", opt_.dump_state->c_str());
            code = exit_internal_error;
        }
    }
    fe_->close(*world_);
    return stopped_code_ != exit_ok ? stopped_code_ : code;
}

}  // namespace starward
