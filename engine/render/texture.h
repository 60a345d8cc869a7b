// Images for widgets (icons, patterns, anything the game paints in code), registered by
// name; an image widget names its texture and the GPU side uploads each image the first
// time it is drawn. An image naming no registered texture shows its plain colour.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct image_data {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows bottom first
};

class texture_library {
public:
    // Registers an image under a name and returns its id (never 0). Registering a name
    // again makes it refer to the new image. Throws std::invalid_argument if the pixel count
    // does not match the size.
    static std::uint32_t add(std::string name, image_data image);
    // The id registered under a name; 0 if none.
    static std::uint32_t find(std::string_view name);
    // nullptr for 0 or an id never handed out.
    static const image_data* get(std::uint32_t id);
};

}  // namespace engine
