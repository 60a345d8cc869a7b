// Opening a web page in the system's browser (the settings screen's privacy policy).
// The platform layer installs a url_opener on the world; game code goes through
// open_web_address, which lets only plain http and https addresses through, so nothing
// else (a file, a custom scheme, a malformed string) ever reaches the system.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace engine {

// The system's own way of opening an address (SDL_OpenURL on the desktop). It receives
// only addresses that passed is_web_address and hands them over as they are: no shell,
// no command line built from them.
class url_opener : public world_system {
public:
    // True when the system accepted the address.
    virtual bool open_url(const std::string& address) = 0;
};

// An absolute "http://" or "https://" address (scheme in any case) with a host, and
// without spaces or control characters.
bool is_web_address(std::string_view address);

// Opens the address through the world's url_opener and returns whether it was handed
// over. A refused address, a missing opener (headless runs, tests) and an opener that
// fails each write one line to the debug log.
bool open_web_address(world& w, std::string_view address);

}  // namespace engine
