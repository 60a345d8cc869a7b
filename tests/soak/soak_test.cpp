// The soak run: hours of game time with the campaign driver playing mission after mission
// through the menus and the hangar. Memory must settle after the warm-up, the save's
// write-ahead log must stay small, and the run must end cleanly (no leak reported in
// sanitizer builds). Length: STARWARD_SOAK_SECONDS (default 4 hours of game time).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../app/game_run.h"

namespace {

struct report {
    double time;
    std::string scene;
    long rss_kib;
    unsigned long long wal_bytes;
};

// The runner's "report time T game_time G scene S rss_kib R objects O wal_bytes W" lines.
std::vector<report> parse_reports(const std::string& output) {
    std::vector<report> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        report r{};
        char scene[64] = {};
        double game_time = 0;
        unsigned long objects = 0;
        if (std::sscanf(line.c_str(),
                        "report time %lf game_time %lf scene %63s rss_kib %ld objects %lu wal_bytes %llu",
                        &r.time, &game_time, scene, &r.rss_kib, &objects, &r.wal_bytes) == 6) {
            r.scene = scene;
            out.push_back(r);
        }
    }
    return out;
}

TEST(Soak, HoursOfCampaignKeepMemoryAndTheSaveSteady) {
    const char* env = std::getenv("STARWARD_SOAK_SECONDS");
    const double seconds = env ? std::atof(env) : 4 * 3600.0;
    const double warm_up = std::min(600.0, seconds / 4);
    game_run::save_dir dir;
    const auto r = game_run::run(dir, {"--scene", "main_menu", "--campaign", "--seconds",
                                       std::to_string(seconds), "--report-every", "60", "--history", "1000"});
    ASSERT_EQ(r.exit_code, 0) << r.output.substr(0, 4000);
    EXPECT_EQ(r.output.find("LeakSanitizer"), std::string::npos) << r.output.substr(0, 4000);

    const auto reports = parse_reports(r.output);
    ASSERT_GE(reports.size(), std::size_t(seconds / 60) - 1);
    // Memory after the warm-up against the end, compared at the same scene so that one
    // scene's content does not count as growth.
    const report* base = nullptr;
    for (const auto& rep : reports)
        if (rep.time >= warm_up && rep.scene == "one_way") {
            base = &rep;
            break;
        }
    ASSERT_NE(base, nullptr);
    long end_rss = 0;
    for (const auto& rep : reports)
        if (rep.scene == "one_way") end_rss = rep.rss_kib;
    unsigned long long wal_peak = 0;
    for (const auto& rep : reports) wal_peak = std::max(wal_peak, rep.wal_bytes);
    std::printf("soak: %zu reports, rss after warm-up %ld KiB, at the end %ld KiB, wal peak %llu bytes\n",
                reports.size(), base->rss_kib, end_rss, wal_peak);
    EXPECT_LT(double(end_rss), double(base->rss_kib) * 1.01);
    EXPECT_LT(wal_peak, 4ull * 1024 * 1024);

    // The campaign went through the menus, the hangar and many matches.
    const auto loads = r.scene_loads();
    EXPECT_GT(std::count(loads.begin(), loads.end(), "one_way"), seconds / 600);
    EXPECT_GT(std::count(loads.begin(), loads.end(), "load_out"), 0);
    EXPECT_GT(r.pref("unlocked_level"), 0);
}

}  // namespace
