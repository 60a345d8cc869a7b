// The browser's save: values survive a new store on the same storage, a damaged entry
// reads as its default with one report line, and a refused write is kept and retried.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "engine/platform/web/web_store.h"

namespace {

using engine::platform::web_store;

// localStorage as a map; can be told to refuse writes (a full quota).
struct fake_storage final : engine::platform::string_storage {
    // Held as pointers to the page's map and flag: the storage dies with its store while the
    // entries live on, which is how a second open() finds what the first session committed.
    std::map<std::string, std::string>* items;
    bool* refuse;
    fake_storage(std::map<std::string, std::string>& i, bool& r) : items(&i), refuse(&r) {}
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& [k, v] : *items) out.push_back(k);
        return out;
    }
    std::optional<std::string> get(const std::string& key) override {
        const auto it = items->find(key);
        return it == items->end() ? std::nullopt : std::optional(it->second);
    }
    bool set(const std::string& key, const std::string& value) override {
        if (*refuse) return false;
        (*items)[key] = value;
        return true;
    }
};

// Owns the entries, the refuse flag and the report list, which outlive each store opened on it.
// The store's storage points into this object and its report callback captures this, so a page
// must stay in place and be declared before the stores that use it.
struct page {
    std::map<std::string, std::string> items;
    bool refuse = false;
    std::vector<std::string> reports;
    std::unique_ptr<web_store> open() {
        return std::make_unique<web_store>(std::make_unique<fake_storage>(items, refuse),
                                           [this](const std::string& m) { reports.push_back(m); });
    }
};

TEST(web_store, committed_values_come_back_in_the_next_session_bit_for_bit) {
    page p;
    const float nan_with_payload = [] {
        // A quiet NaN with 0x1234 in its low bits, so a store that merely wrote "nan" as text
        // would come back with different bits.
        std::uint32_t bits = 0x7fc01234;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }();
    {
        auto s = p.open();
        s->write_int("score", 12345);
        s->write_int("negative", std::numeric_limits<int>::min());
        s->write_float("volume", 0.1f);
        s->write_float("tiny", std::numeric_limits<float>::denorm_min());
        s->write_float("inf", -std::numeric_limits<float>::infinity());
        s->write_float("nan", nan_with_payload);
        s->write_int("uncommitted", 1);
        s->commit();
        // The store is destroyed at the closing brace without another commit, and the new session
        // reads "after" as 0, so destruction must not write pending values.
        s->write_int("after", 5);  // the tab closes before this frame's commit
    }
    auto s = p.open();
    EXPECT_EQ(s->read_int("score"), 12345);
    EXPECT_EQ(s->read_int("negative"), std::numeric_limits<int>::min());
    EXPECT_EQ(s->read_float("volume"), 0.1f);
    EXPECT_EQ(s->read_float("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(s->read_float("inf"), -std::numeric_limits<float>::infinity());
    const float nan = s->read_float("nan");
    // A NaN is unequal even to itself, so only a comparison of the bytes can show that it came
    // back intact.
    EXPECT_EQ(std::memcmp(&nan, &nan_with_payload, sizeof nan), 0);
    // Despite its key, this value was written before the commit and so belongs to the saved set.
    EXPECT_EQ(s->read_int("uncommitted"), 1);
    EXPECT_EQ(s->read_int("after"), 0);
    EXPECT_TRUE(p.reports.empty());
}

TEST(web_store, a_key_holds_one_type_and_unchanged_values_write_nothing) {
    page p;
    auto s = p.open();
    s->write_int("k", 3);
    // Writing the other type under the same key replaces the int, which then reads as its default
    // 0.
    s->write_float("k", 2.5f);
    EXPECT_EQ(s->read_int("k"), 0);
    EXPECT_EQ(s->read_float("k"), 2.5f);
    s->commit();
    EXPECT_EQ(p.items.at("starward:k"), "f:2.5");
    // Equal to the committed value, so nothing becomes pending.
    s->write_float("k", 2.5f);
    EXPECT_EQ(s->pending_count(), 0u);
    EXPECT_EQ(s->all_floats(), (std::map<std::string, float>{{"k", 2.5f}}));
    EXPECT_TRUE(s->all_ints().empty());
}

TEST(web_store, a_damaged_entry_reads_as_its_default_with_one_line_and_is_kept_until_written) {
    page p;
    // Seven of the eight prefixed entries are damaged: trailing letters, a number beyond int, an
    // unknown type tag, no content, a second decimal point, hexadecimal and a leading space.
    p.items = {{"starward:good", "i:7"},    {"starward:text", "i:12abc"}, {"starward:big", "i:99999999999"},
               {"starward:kind", "x:1"},    {"starward:empty", ""},       {"starward:float", "f:1.5.2"},
               {"starward:hex", "f:0x1p3"}, {"starward:space", "i: 4"},   {"other-page", "whatever"}};
    auto s = p.open();
    EXPECT_EQ(s->read_int("good"), 7);
    for (const char* key : {"text", "big", "kind", "empty", "space"}) EXPECT_EQ(s->read_int(key), 0) << key;
    EXPECT_EQ(s->read_float("float"), 0.0f);
    EXPECT_EQ(s->read_float("hex"), 0.0f);
    // One line for each damaged entry; "good" and the key without the prefix add none.
    EXPECT_EQ(p.reports.size(), 7u);
    for (const std::string& line : p.reports) EXPECT_NE(line.find("unreadable"), std::string::npos) << line;
    EXPECT_EQ(p.items.at("starward:text"), "i:12abc");  // left for a look, not overwritten unasked
    s->write_int("text", 4);
    s->commit();
    EXPECT_EQ(p.items.at("starward:text"), "i:4");
    EXPECT_EQ(p.items.at("other-page"), "whatever");
}

TEST(web_store, a_refused_write_is_reported_once_kept_in_memory_and_written_later) {
    page p;
    auto s = p.open();
    // The open store sees this at once, because its storage reads the flag through a pointer.
    p.refuse = true;
    s->write_int("balance", 900);
    s->commit();
    // Still refused; the count of one report below shows that repeated failures stay quiet.
    s->commit();
    EXPECT_EQ(s->read_int("balance"), 900);
    EXPECT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(s->pending_count(), 1u);
    p.refuse = false;
    s->commit();
    EXPECT_EQ(p.items.at("starward:balance"), "i:900");
    EXPECT_EQ(s->pending_count(), 0u);
    EXPECT_EQ(p.reports.size(), 2u);  // and once that it works again
}

}  // namespace
