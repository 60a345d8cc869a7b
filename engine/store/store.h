// The persistent key-value store of the saved progress: ints and floats by key, a key
// never written reads 0, and a key holds one value of one type (reading it as the other
// type reads 0). Writes of a frame are made durable together by commit().
#pragma once
#include <map>
#include <string>
#include <string_view>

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
};

// A store that lives in memory only: tests, and the fallback when no save can be opened.
class memory_store final : public key_value_store {
public:
    // A key holds one value of one type: writing it as the other type replaces it.
    void write_int(std::string_view key, int value) override;
    int read_int(std::string_view key) override;
    void write_float(std::string_view key, float value) override;
    float read_float(std::string_view key) override;
    void commit() override {}
    std::map<std::string, int> all_ints() const override { return {ints_.begin(), ints_.end()}; }
    std::map<std::string, float> all_floats() const override { return {floats_.begin(), floats_.end()}; }

private:
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
