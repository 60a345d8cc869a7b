// Drives a list of status bars with whole numbers: 50 of 100 at start, then whatever the
// two input fields on its children "HP" and "MaxHP" hold when UpdateBar is called (an
// input field's edit-end action calls it by name).
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "game/hud/ui_bar_script.h"

namespace game {

class ControlBar final : public engine::component {
public:
    ControlBar();

    // Set by the scene.
    std::vector<engine::ref<UIBarScript>> HPScriptList;

private:
    void on_start() override;
    void UpdateBar();  // callable by name: "UpdateBar"
    // The whole number typed into the field on that child; false (and a log line) if the
    // field is missing or does not hold one.
    bool read_field(std::string_view child_name, int& value);
};

}  // namespace game
