// The save file and its write-ahead log: whatever bytes lie on disk, opening the save must
// read it or move it aside with a message, and the store must then work. An input holding
// "\n--wal--\n" is a save and, after that line, its log.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/store/sqlite_store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = [] {
        // A RAM disk when there is one: thousands of syncs would be slow on a real disk.
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("starward_save_fuzz_" + std::to_string(::getpid()));
    }();
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view separator = "\n--wal--\n";
    const std::size_t split = input.find(separator);
    {
        std::ofstream out(root / engine::save_file_name, std::ios::binary);
        out << input.substr(0, split);
    }
    if (split != std::string::npos) {
        std::ofstream out(root / (std::string(engine::save_file_name) + "-wal"), std::ios::binary);
        out << input.substr(split + separator.size());
    }
    auto store = engine::open_save(root, [](const std::string&) {});
    (void)store->all_ints();
    (void)store->all_floats();
    store->write_int("user_price", 2000);
    store->write_float("ship_endurance_capacity", 0.015f);
    store->commit();
    if (store->read_int("user_price") != 2000) __builtin_trap();
    store.reset();  // the writer finishes and the save is closed before the next input
    return 0;
}
