// The debug log: plain lines kept in order, echoed to stderr and, when asked, to a file.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class debug_log {
public:
    debug_log() = default;
    ~debug_log();
    debug_log(const debug_log&) = delete;
    debug_log& operator=(const debug_log&) = delete;

    void write(std::string_view line);
    // Opens (truncates) a file that receives every later line; false if it cannot be opened.
    bool open_file(const std::string& path);
    void set_echo(bool echo_to_stderr) { echo_ = echo_to_stderr; }

    const std::vector<std::string>& lines() const { return lines_; }
    void clear();
    // Keeps at least the last `lines` lines in memory and at most twice as many, so a long
    // run does not grow; 0 keeps every line. The file gets every line either way. A capped
    // log makes the buffers of all its lines here, so writing a line of a usual length
    // never allocates, not even before the cap is first reached.
    void set_capacity(std::size_t lines);
    // Lines dropped from memory so far.
    std::size_t dropped() const { return dropped_; }

    // The buffer made ahead for each line of a capped log; longer lines grow theirs.
    static constexpr std::size_t usual_line = 47;

private:
    std::vector<std::string> lines_;
    std::vector<std::string> spare_;  // buffers of dropped lines, for the next ones
    std::FILE* file_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t dropped_ = 0;
    bool echo_ = true;
};

}  // namespace engine
