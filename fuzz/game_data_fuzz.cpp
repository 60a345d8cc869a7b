// The designer data files: the input replaces one of the shipped files (chosen by its
// first byte) in a scratch copy of the data directory, which must then load or be refused
// with a message naming the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/data_file.h"
#include "game/scenes/game_data.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("starward_data_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(d);
        for (const auto& e : fs::directory_iterator(game::data_dir()))
            if (e.path().extension() == ".json")
                fs::copy_file(e.path(), d / e.path().filename(), fs::copy_options::overwrite_existing);
        return d;
    }();
    static const char* const files[] = {"ships.json", "weapons.json", "settings.json", "missions.json"};
    if (size == 0) return 0;
    const std::string target = files[data[0] % 4];
    const fs::path original = fs::path(game::data_dir()) / target;
    {
        std::ofstream out(dir / target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    try {
        (void)game::load_game_data(dir.string());
    } catch (const engine::data_error&) {
    }
    if (fs::exists(original)) fs::copy_file(original, dir / target, fs::copy_options::overwrite_existing);
    return 0;
}
