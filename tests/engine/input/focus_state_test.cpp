// Focus changes reach the game as per-frame flags, like key presses: a loss shows in the
// next frame only, and a loss and return between two frames still count as a loss.
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace {

TEST(InputFocus, ChangesShowForOneFrameAndRepeatsChangeNothing) {
    engine::input_state in;
    in.begin_frame(0.016f);
    EXPECT_TRUE(in.has_focus());
    EXPECT_FALSE(in.focus_lost());

    in.on_focus_changed(false);
    EXPECT_FALSE(in.has_focus());
    EXPECT_FALSE(in.focus_lost()) << "not before the next frame";
    in.begin_frame(0.016f);
    EXPECT_TRUE(in.focus_lost());
    in.on_focus_changed(false);  // a second report of the same state
    in.begin_frame(0.016f);
    EXPECT_FALSE(in.focus_lost()) << "one frame only, and a repeat is no new loss";

    in.on_focus_changed(true);
    in.begin_frame(0.016f);
    EXPECT_TRUE(in.focus_gained());
    EXPECT_TRUE(in.has_focus());

    in.on_focus_changed(false);
    in.on_focus_changed(true);
    in.begin_frame(0.016f);
    EXPECT_TRUE(in.focus_lost()) << "a trip away shorter than a frame";
    EXPECT_TRUE(in.focus_gained());
    EXPECT_TRUE(in.has_focus());
}

}  // namespace
