// One run of the game, cut into the pieces a run loop needs: set-up, one frame at a time,
// and the end. The desktop loop calls step() until it says the run is over; a browser's
// frame callback calls it once per animation frame. Both share all of the set-up.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/runner.h"
#include "app/script_driver.h"

namespace engine {
class debug_log;
class key_value_store;
class world;
}  // namespace engine

namespace starward {

class frontend;
class recorder;

class session {
public:
    // Everything before the first frame: scenes, script, world, save, frontend, game data,
    // prefs, recording, the first scene, campaign and autopilot. Null with `code` set to the
    // exit code (and a message printed) when the inputs are bad.
    static std::unique_ptr<session> start(const run_options& options, int& code);
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // Runs one frame: the script's due actions, input, the world's advance, hash and memory
    // reports, and the presented picture. False, having run nothing, once the run is over.
    bool step();
    // Commits the save, writes the screenshot and the state dump, closes the frontend, and
    // returns the exit code.
    int finish();

    engine::world& world() { return *world_; }
    frontend& front() { return *fe_; }

private:
    explicit session(const run_options& options);
    int set_up();
    int open_world();
    int open_frontend_and_game();
    int start_recording();
    void start_first_scene();
    bool over() const;
    // The end of a frame: the save's state, the hash and memory reports, the picture.
    void finish_frame();
    // Runs pieces of a scene build spread over frames, for about one share of a frame.
    void build_for_a_while();
    // Makes models of the match ahead of need for a few milliseconds.
    void make_art_ahead();
    float frame_length();
    void print_hash_if_due();
    void report_if_due();
    // Tells the player when progress stops or starts being saved again.
    void watch_save();

    run_options opt_;
    script_driver script_;
    std::unique_ptr<engine::world> world_;
    // The save outlives the world (the world commits at its end); its reports go to the
    // world's log until the world is about to go.
    engine::debug_log* report_log_ = nullptr;
    std::filesystem::path save_dir_;
    std::unique_ptr<engine::key_value_store> save_;
    std::unique_ptr<frontend> fe_;
    std::unique_ptr<recorder> rec_;
    double elapsed_ = 0;  // unscaled seconds since the start, as the script counts them
    float fixed_frame_ = 1.0f / 60.0f;
    std::uint64_t next_hash_step_ = 0;
    double next_report_ = 0;
    bool saving_ = true;             // what the save said last about progress being saved
    int stopped_code_ = 0;           // exit code of a run a bad script line stopped
    bool frame_unfinished_ = false;  // its scene build goes on in the next steps
    int build_frames_ = 0;           // steps the last spread build took
    double build_slice_ms_ = 12.0;   // of each frame, for a spread build
    bool art_ahead_ = false;         // models of the match are still to be made ahead
};

}  // namespace starward
