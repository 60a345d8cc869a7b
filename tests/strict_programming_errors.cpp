// Linked into every test executable: a programming error (an unknown delayed-call name, a
// button wired to an operation its target lacks) throws in the tests even in a release
// build, where the game itself logs it once and goes on.
#include "engine/core/world.h"

namespace {
const bool strict = (engine::set_strict_programming_errors(true), true);
}  // namespace
