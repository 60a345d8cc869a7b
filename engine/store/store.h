// The persistent key-value store of the saved progress: ints and floats by key, a key
// never written reads 0, and a key holds one value of one type (reading it as the other
// type reads 0). Writes of a frame are made durable together by commit(). A write with a
// malformed key (see key_problem) throws bad_key_error.
#pragma once
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class key_value_store {
public:
    virtual ~key_value_store() = default;

    virtual void write_int(std::string_view key, int value) = 0;
    virtual int read_int(std::string_view key) = 0;
    virtual void write_float(std::string_view key, float value) = 0;
    virtual float read_float(std::string_view key) = 0;

    // End of frame: everything written since the last commit becomes durable at once.
    // A store with nothing pending does no work.
    virtual void commit() = 0;

    // Every key, for state dumps and tests.
    virtual std::map<std::string, int> all_ints() const = 0;
    virtual std::map<std::string, float> all_floats() const = 0;

    // Whether changes reach the disk. When they do not (the save is held by another copy of
    // the game, read-only, on a full disk, or there is none), `reason` is one line the game
    // can show the player; values are still kept in memory and read back.
    struct save_status {
        bool saving = true;
        std::string reason;
    };
    virtual save_status status() const { return {}; }
};

// Keys are short printable names: valid UTF-8, 1 to max_key_bytes bytes, no control
// characters. Empty for a good key, else what is wrong with it (for an error message).
inline constexpr std::size_t max_key_bytes = 256;
std::string key_problem(std::string_view key);
// The key with every byte that is not printable UTF-8 written as \xNN and a backslash as
// \\, so that any key read from an old save can be shown or dumped as text.
std::string escaped_key(std::string_view key);

// A write with a key that key_problem() refuses. Nothing is written.
class bad_key_error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
// Throws bad_key_error, naming the key (escaped) and its problem, for a malformed key.
void check_store_key(std::string_view key);

// A store that lives in memory only: tests, and the fallback when no save can be opened
// (`not_saved_reason` then says why, and status() reports it).
class memory_store final : public key_value_store {
public:
    memory_store() = default;
    explicit memory_store(std::string not_saved_reason) : reason_(std::move(not_saved_reason)) {}

    // A key holds one value of one type: writing it as the other type replaces it.
    void write_int(std::string_view key, int value) override;
    int read_int(std::string_view key) override;
    void write_float(std::string_view key, float value) override;
    float read_float(std::string_view key) override;
    void commit() override {}
    std::map<std::string, int> all_ints() const override { return {ints_.begin(), ints_.end()}; }
    std::map<std::string, float> all_floats() const override { return {floats_.begin(), floats_.end()}; }
    save_status status() const override { return {reason_.empty(), reason_}; }

private:
    std::string reason_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
