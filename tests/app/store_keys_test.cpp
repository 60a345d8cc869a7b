// Store keys through the binary: a key the store would refuse is a bad option (exit 2, said
// at start); a save that already holds one (written by an older game or another program)
// still opens and dumps, the key escaped; text in the dump that is not UTF-8 is escaped,
// not fatal; and keys with blanks survive a recording and its replay.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "game_run.h"

namespace {

namespace fs = std::filesystem;
using game_run::save_dir;

TEST(StoreKeys, APrefKeyTheStoreWouldRefuseIsExitTwoWithAMessage) {
    struct key_case {
        const char* option;
        std::string key;
        const char* problem;
    };
    const key_case cases[] = {
        {"--pref",
         "bad\xff"
         "key",
         "byte 3 is not valid UTF-8"},
        {"--pref-float", "tab\there", "byte 3 is a control character"},
        {"--pref", std::string(300, 'k'), "300 bytes long"},
        {"--pref", "\xc3", "byte 0 is not valid UTF-8"},
    };
    save_dir dir;
    for (const auto& c : cases) {
        const auto r = game_run::run(dir, {c.option, c.key + "=1", "--frames", "2"});
        EXPECT_EQ(r.exit_code, 2) << c.problem << ": " << r.output;
        EXPECT_NE(r.output.find(std::string(c.option) + ": bad key"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.problem), std::string::npos) << r.output;
        EXPECT_TRUE(r.dump.is_null()) << "the run must not start";
    }
}

TEST(StoreKeys, ASaveHoldingAMalformedKeyLoadsAndDumpsItEscaped) {
    save_dir dir;
    ASSERT_EQ(game_run::run(dir, {"--pref", "kept_value=31337", "--frames", "2"}).exit_code, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "save" / "progress.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "INSERT INTO settings (key, type, value) VALUES (CAST(X'6261640A' AS TEXT), 'int', 5),"
                      " (CAST(X'62FF' AS TEXT), 'int', 6)",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Twice: the bad keys stay in the save, and every later dump of it must still work.
    for (int run = 0; run < 2; ++run) {
        const auto r = game_run::run(dir, {"--frames", "2"});
        ASSERT_EQ(r.exit_code, 0) << r.output;
        ASSERT_TRUE(r.dump.is_object()) << r.output;
        EXPECT_EQ(r.pref("kept_value"), 31337);
        EXPECT_EQ(r.pref("bad\\x0a"), 5);
        EXPECT_EQ(r.pref("b\\xff"), 6);
        EXPECT_EQ(r.log_with("malformed key").size(), 2u) << r.output;
    }
}

TEST(StoreKeys, LogLinesThatAreNotUtf8AreEscapedInTheDump) {
    save_dir dir;
    // The script's own name, not UTF-8, is in the log line that stops the run.
    const fs::path script = dir.path() / "typo\xff.txt";
    std::ofstream(script) << "0.2 button no_such_button click\n";
    const auto r = game_run::run(dir, {"--script", script.string(), "--frames", "60"});
    EXPECT_EQ(r.exit_code, 2) << r.output;
    ASSERT_TRUE(r.dump.is_object()) << r.output;
    EXPECT_EQ(r.log_with("typo\\xff.txt: line 1").size(), 1u) << r.dump.at("log").dump();
}

TEST(StoreKeys, PrefKeysWithBlanksSurviveARecordingAndItsReplay) {
    save_dir dir;
    const fs::path recording = dir.path() / "run.rec";
    const auto recorded = game_run::run(dir, {"--pref", "my saved key=42", "--pref-float", "a b c=0.5",
                                              "--record", recording.string(), "--frames", "5"});
    ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
    save_dir fresh;
    const auto replayed = game_run::run(fresh, {"--replay", recording.string()});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.output;
    EXPECT_EQ(replayed.pref("my saved key"), 42);
    EXPECT_FLOAT_EQ(replayed.float_pref("a b c"), 0.5f);
    EXPECT_EQ(replayed.dump.at("state_hash"), recorded.dump.at("state_hash"));
}

}  // namespace
