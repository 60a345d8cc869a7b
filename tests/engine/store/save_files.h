// Helpers of the save tests: a private directory per test, and whole-file reads and writes.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/sqlite_store.h"

namespace store_test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline fs::path with_suffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

// The result of PRAGMA integrity_check on a save, "ok" when it is intact.
inline std::string integrity_check(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    } else {
        result = "cannot open";
    }
    sqlite3_close(db);
    return result;
}

// A fresh directory for the running test, removed afterwards.
class save_dir_test : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / ("starward_store_" + std::string(info->test_suite_name()) +
                                                "_" + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "progress.sqlite3";
    }
    // Moves the test's directory to a RAM file system where there is one, for loops that
    // test reading saves, not their durability, and would otherwise wait on thousands of syncs.
    void use_ram_disk() {
        const fs::path ram = "/dev/shm";
        if (!fs::is_directory(ram) || access(ram.c_str(), W_OK) != 0) return;
        fs::remove_all(dir);
        dir = ram / dir.filename();
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "progress.sqlite3";
    }

    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Every file in the directory whose name starts with `prefix`.
    std::vector<fs::path> files_starting(const std::string& prefix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir, file;
    std::vector<std::string> messages;
    engine::store_report collect = [this](const std::string& m) { messages.push_back(m); };
};

}  // namespace store_test
