// Level files of every version, and the editor's maps, as the board and the level list
// read them.
#include "fuzz_support.hpp"
#include "game/board.hpp"
#include "game/level_settings.hpp"

#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietLogs();
    static Circles board;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    board.loadLevel(in);
    // What the board is asked first about a level it loaded.
    static_cast<void>(board.hasColorBall());
    static_cast<void>(board.occupiedWidth() + board.occupiedHeight());

    const std::string path = scratchFolder() + "map.lvl";
    writeBytes(path, data, size);
    LevelSettings header;
    readLevelSettingsFromFile(header, path);
    return 0;
}
