// test_world for the game's components: the game's shared statics (game/game.h) start
// each test at their program-start values, and are put back when it ends.
#pragma once
#include "game/game.h"
#include "support/test_world.h"

namespace test_support {

class game_world : public test_world {
public:
    explicit game_world(float frame_length = 0.02f) : test_world(frame_length) { game::reset_statics(); }
    ~game_world() { game::reset_statics(); }
    game_world(const game_world&) = delete;
    game_world& operator=(const game_world&) = delete;
};

}  // namespace test_support
