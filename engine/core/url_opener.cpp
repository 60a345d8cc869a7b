/*
 * Checks an address and hands it to whatever url_opener system the world holds. open_web_address
 * first makes an escaped copy for the log, then tests the address itself, and looks for an opener
 * only after that, so a bad address is logged as refused even where no opener is installed. The
 * opener gets the address unchanged; the escaped copy goes to the log alone.
 */
#include "engine/core/url_opener.h"

#include <cctype>

namespace engine {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The address as it goes into the log: quoted, control characters escaped so that a
// hostile address cannot forge log lines.
std::string quoted_for_log(std::string_view address) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            // High digit first: a newline, 0x0a, comes out as \x0a.
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

bool is_web_address(std::string_view address) {
    std::size_t rest = 0;
    if (starts_with_ignoring_case(address, "https://"))
        rest = 8;
    else if (starts_with_ignoring_case(address, "http://"))
        rest = 7;
    else
        return false;
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    // The host runs up to the first path, query or fragment mark and must not be empty.
    const std::size_t host_end = address.find_first_of("/?#", rest);
    const std::string_view host =
        address.substr(rest, host_end == std::string_view::npos ? host_end : host_end - rest);
    return !host.empty() && host.front() != '@' && host.front() != ':';
}

bool open_web_address(world& w, std::string_view address) {
    const std::string quoted = quoted_for_log(address);
    if (!is_web_address(address)) {
        w.log().write("open_web_address: refused " + quoted + ": only http and https addresses are opened");
        return false;
    }
    url_opener* opener = w.system<url_opener>();
    if (!opener) {
        w.log().write("open_web_address: no browser on this platform; not opening " + quoted);
        return false;
    }
    if (!opener->open_url(std::string(address))) {
        w.log().write("open_web_address: the system could not open " + quoted);
        return false;
    }
    return true;
}

}  // namespace engine
