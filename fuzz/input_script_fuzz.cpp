// Input scripts and recordings come from files a user hands us: any bytes must parse or be
// rejected with a line number, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/script/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto script = engine::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& a : script.actions) (void)engine::format_action(a);
    } catch (const engine::script_error&) {
    }
    return 0;
}
