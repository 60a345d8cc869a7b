// The sound recipes are designer data: any text must load or be refused with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/audio/synth/recipe.h"
#include "engine/data/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)engine::synth::parse_recipes(std::string_view(reinterpret_cast<const char*>(data), size),
                                           "fuzz.json");
    } catch (const engine::data_error&) {
    }
    return 0;
}
