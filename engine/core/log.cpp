#include "engine/core/log.h"

#include <cstddef>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

namespace {

#ifdef __EMSCRIPTEN__
// emscripten's stderr hands text to the page one character at a time; a line goes to the
// same place (the page's printErr, node's stderr) in one call.
// clang-format off
EM_JS(void, starward_log_line, (const char* text, int length), {
    err(UTF8ToString(text, length));
});
// clang-format on
#endif

void echo(std::string_view line) {
#ifdef __EMSCRIPTEN__
    starward_log_line(line.data(), static_cast<int>(line.size()));
#else
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
#endif
}

}  // namespace

debug_log::~debug_log() {
    if (file_) std::fclose(file_);
}

void debug_log::write(std::string_view line) {
    if (capacity_ > 0 && lines_.size() >= 2 * capacity_) {
        const auto gone = std::ptrdiff_t(lines_.size() - capacity_);
        // The dropped lines' buffers take the next lines: a capped log stops allocating.
        for (auto it = lines_.begin(); it != lines_.begin() + gone; ++it)
            if (spare_.size() < 2 * capacity_) spare_.push_back(std::move(*it));
        lines_.erase(lines_.begin(), lines_.begin() + gone);
        dropped_ += capacity_;
    }
    if (spare_.empty()) {
        lines_.emplace_back(line);
    } else {
        lines_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        lines_.back().assign(line);
    }
    if (echo_) echo(line);
    if (file_) {
        std::fprintf(file_, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(file_);
    }
}

void debug_log::set_capacity(std::size_t lines) {
    capacity_ = lines;
    if (lines == 0) return;
    lines_.reserve(2 * lines);
    spare_.reserve(2 * lines);
    while (lines_.size() + spare_.size() < 2 * lines) {
        spare_.emplace_back();
        spare_.back().reserve(usual_line);
    }
}

void debug_log::clear() {
    // The lines' buffers stay for the next lines.
    for (auto& l : lines_)
        if (spare_.size() < 2 * capacity_) spare_.push_back(std::move(l));
    lines_.clear();
}

bool debug_log::open_file(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

}  // namespace engine
