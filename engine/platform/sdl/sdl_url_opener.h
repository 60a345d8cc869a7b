// Opens web addresses with the system's browser through SDL (no shell involved).
#pragma once
#include "engine/core/url_opener.h"

namespace engine::platform {

class sdl_url_opener final : public url_opener {
public:
    bool open_url(const std::string& address) override;
};

}  // namespace engine::platform
