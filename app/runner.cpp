/*
 * Steps a session until step() returns false; without a session, returns start's code.
 */
#include "app/runner.h"

#include "app/session.h"

namespace starward {

int run(const run_options& options) {
    int code = exit_ok;
    const auto s = session::start(options, code);
    if (!s) return code;
    while (s->step()) {
    }
    return s->finish();
}

}  // namespace starward
