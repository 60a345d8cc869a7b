// An enemy marker component that carries no data and does nothing; scenes place it on
// some enemy objects.
#pragma once
#include "engine/core/object.h"

namespace game {

class stop_dancing final : public engine::component {};

}  // namespace game
