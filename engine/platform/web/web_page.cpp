// The page's services that need a line of JavaScript each: opening a tab and localStorage.
#include <emscripten.h>

#include <cstdlib>

#include "engine/platform/web/web_store.h"
#include "engine/platform/web/web_url_opener.h"

namespace engine::platform {

namespace {

// clang-format off
EM_JS(int, starward_open_tab, (const char* address), {
    const opened = window.open(UTF8ToString(address), "_blank", "noopener");
    // With "noopener" the browser returns null even when it opened the tab; a blocked popup
    // is reported through the page's own event instead.
    return opened !== undefined ? 1 : 0;
});
// clang-format on

// Both return a malloc'ed string (the caller frees it) or 0.
// clang-format off
EM_JS(char*, starward_storage_keys, (), {
    try {
        const keys = [];
        for (let i = 0; i < localStorage.length; ++i) keys.push(localStorage.key(i));
        return stringToNewUTF8(keys.join("\n"));
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(char*, starward_storage_get, (const char* key), {
    try {
        const value = localStorage.getItem(UTF8ToString(key));
        return value === null ? 0 : stringToNewUTF8(value);
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(int, starward_storage_set, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

std::optional<std::string> take(char* text) {
    if (!text) return std::nullopt;
    std::string out(text);
    std::free(text);
    return out;
}

class local_storage final : public string_storage {
public:
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        const std::optional<std::string> all = take(starward_storage_keys());
        if (!all || all->empty()) return out;
        std::size_t start = 0;
        while (start <= all->size()) {
            const std::size_t end = std::min(all->find('\n', start), all->size());
            out.push_back(all->substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
    std::optional<std::string> get(const std::string& key) override {
        return take(starward_storage_get(key.c_str()));
    }
    bool set(const std::string& key, const std::string& value) override {
        return starward_storage_set(key.c_str(), value.c_str()) != 0;
    }
};

}  // namespace

bool web_url_opener::open_url(const std::string& address) {
    return starward_open_tab(address.c_str()) != 0;
}

std::unique_ptr<string_storage> open_local_storage() {
    return std::make_unique<local_storage>();
}

}  // namespace engine::platform
