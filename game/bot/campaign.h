// The campaign driver for soak runs ("--campaign"): plays mission after mission the way a
// player does, through the menus. In mission select it starts the highest unlocked mission
// (or, once all are unlocked, the next one in turn), in the match it hands over to the
// autopilot, and after every third match it visits the hangar and buys the next ship or
// weapon it can afford. Every press goes through the widgets, as a finger's would.
#pragma once
#include <string>

#include "engine/core/object.h"

namespace engine {
class world;
}

namespace game {

class campaign final : public engine::component {
public:
    // Seconds to wait in a screen before the next press, so each screen runs its start-up.
    float pause = 1.0f;

    int matches_started() const { return matches_; }

private:
    void on_frame() override;
    void in_main_menu();
    void in_mission_select();
    void in_hangar();
    void in_match();
    void close_not_enough_panel();
    bool press(const std::string& object_name);
    bool scroll(const std::string& object_name, float value);

    std::string scene_;
    float wait_ = 0;
    int step_ = 0;
    int matches_ = 0;
    int next_mission_ = 0;  // 0-based, used once every mission is unlocked
    bool hangar_due_ = false;
};

// Starts the campaign driver in this world (it survives scene loads).
void start_campaign(engine::world& w);

}  // namespace game
