// The saved progress in the browser: a key_value_store kept in the page's localStorage,
// one storage entry per key ("starward:" + key -> "i:<int>" or "f:<float>").
//
// Why localStorage and not IndexedDB (IDBFS): a localStorage write is handed to the
// browser before setItem returns, so a value committed at the end of a frame survives the
// tab being closed straight after; an IDBFS sync is asynchronous and took 0.7 to 1.1 s
// here, long enough to lose a purchase. The save is a few hundred bytes, far below
// localStorage's quota, and needs no SQLite in the download.
//
// Values live in memory; commit() writes the keys changed since the last commit. A stored
// entry that cannot be read (not "i:"/"f:", a number that does not parse completely, out
// of range) reads as its default, 0, with one line to the report; it is left in storage
// untouched until the game writes that key again.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.h"

namespace engine::platform {

// The page's string storage (window.localStorage in the browser; a map in tests).
class string_storage {
public:
    virtual ~string_storage() = default;
    virtual std::vector<std::string> keys() = 0;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // False when the browser refused (quota, storage switched off).
    virtual bool set(const std::string& key, const std::string& value) = 0;
};

// window.localStorage; only in the browser build.
std::unique_ptr<string_storage> open_local_storage();

class web_store final : public key_value_store {
public:
    static constexpr std::string_view prefix = "starward:";

    using report_fn = std::function<void(const std::string& message)>;
    web_store(std::unique_ptr<string_storage> storage, report_fn report);

    void write_int(std::string_view key, int value) override;
    int read_int(std::string_view key) override;
    void write_float(std::string_view key, float value) override;
    float read_float(std::string_view key) override;
    // Writes the changed keys; a refused write is reported once and kept pending.
    void commit() override;
    std::map<std::string, int> all_ints() const override;
    std::map<std::string, float> all_floats() const override;

    std::size_t pending_count() const { return dirty_.size(); }

    // The stored text of a value, and back (nullopt for text that is not a value).
    struct value {
        bool is_float = false;
        int int_value = 0;
        float float_value = 0;
    };
    static std::string encode(const value& v);
    static std::optional<value> decode(std::string_view text);

private:
    void set(std::string_view key, const value& v);

    std::unique_ptr<string_storage> storage_;
    report_fn report_;
    std::map<std::string, value, std::less<>> values_;
    std::map<std::string, bool, std::less<>> dirty_;
    bool refused_reported_ = false;
};

}  // namespace engine::platform
