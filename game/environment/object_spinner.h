// A scenery marker component that does nothing: it sits on objects of the match scene
// and carries no data or behaviour.
#pragma once
#include "engine/core/object.h"

namespace game {

class object_spinner final : public engine::component {};

}  // namespace game
