// Scene registration and the per-world set-up live behind the game's interface header.
#pragma once
#include "game/game.h"
