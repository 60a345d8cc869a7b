// Input scripts and recordings come from files a user hands us: any bytes must parse or be
// rejected with a line number, never crash; and every action that parses must read back
// the same from the line the recorder would write for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/script/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto script =
            engine::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& a : script.actions) {
            engine::input_script back;
            try {
                back = engine::parse_input_script(engine::format_action(a));
            } catch (const engine::script_error&) {
                std::abort();  // the recorder wrote a line that does not read back
            }
            if (back.actions.size() != 1) std::abort();
            const auto& b = back.actions[0];
            if (b.what != a.what || b.time != a.time || b.target != a.target || b.argument != a.argument ||
                b.x != a.x || b.y != a.y || b.pointer_id != a.pointer_id)
                std::abort();
        }
    } catch (const engine::script_error&) {
    }
    return 0;
}
