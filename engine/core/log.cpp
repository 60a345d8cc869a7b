#include "engine/core/log.h"

#include <cstddef>

namespace engine {

debug_log::~debug_log() {
    if (file_) std::fclose(file_);
}

void debug_log::write(std::string_view line) {
    if (capacity_ > 0 && lines_.size() >= 2 * capacity_) {
        const auto gone = std::ptrdiff_t(lines_.size() - capacity_);
        // The dropped lines' buffers take the next lines: a capped log stops allocating.
        for (auto it = lines_.begin(); it != lines_.begin() + gone; ++it)
            if (spare_.size() < capacity_) spare_.push_back(std::move(*it));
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
    if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (file_) {
        std::fprintf(file_, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(file_);
    }
}

bool debug_log::open_file(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

}  // namespace engine
