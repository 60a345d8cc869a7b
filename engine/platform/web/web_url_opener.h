// Opens web addresses in a new browser tab. window.open only gets past popup blockers
// inside a user gesture's event handler; web_app::on_release runs the frame that handles
// a tap's release there, so the settings screen's privacy link opens at once.
#pragma once
#include "engine/core/url_opener.h"

namespace engine::platform {

class web_url_opener final : public url_opener {
public:
    bool open_url(const std::string& address) override;
};

}  // namespace engine::platform
