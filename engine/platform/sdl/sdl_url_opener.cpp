/*
 * Hands the address to SDL and turns its status into a bool.
 */
#include "engine/platform/sdl/sdl_url_opener.h"

#include <SDL.h>

namespace engine::platform {

bool sdl_url_opener::open_url(const std::string& address) {
    // Zero means the request was launched, not that a page loaded.
    return SDL_OpenURL(address.c_str()) == 0;
}

}  // namespace engine::platform
