// A level list's refresh (a set of sixty levels, a hundred profile files) against doing its
// work directly: reading the same level headers and profile files, and loading the pictures
// each row holds. Measured in one run as paired ratios.
#include "build_settings.hpp"
#include "core/profile.hpp"
#include "game/level_settings.hpp"
#include "media/animation.hpp"
#include "media/data_file.hpp"
#include "renderer_turns.hpp"
#include "widgets/level_selector.hpp"

#include <allegro.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const levelSet = "levels/set1";

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<std::string> levelNames() {
    std::vector<std::string> names;
    const auto bytes = gameData.bytes(levelSet);
    if (!bytes)
        return names;
    std::string text(*bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end == start)
            break;
        names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

int bestOfFile(const char* file, int, void* best) {
    Profile scan;
    if (scan.load(file))
        for (std::uint16_t id = 1; id <= 60; ++id)
            *static_cast<int*>(best) += scan.highscore(id);
    return 0;
}

// The pictures a row of the list holds: two stars, its frame in both states, the local best
// badge and the slice of its level's background. Each looks one frame past its last, and a
// name the whole datafile lacks is looked for in the singles file, which is checked for
// changes at every look: the rows' share of the refresh that no list can do without.
void rowPictures(const LevelSettings& settings) {
    static const char* const fixed[] = {"misc/star/lit/", "misc/star/dim/", "GUI/LEVEL/ACTIVE/",
                                        "GUI/LEVEL/INACTIVE/", "misc/highscore/local/"};
    for (const char* prefix : fixed)
        Animation(prefix, gameData, true);
    std::string slice = settings.background;
    if (!slice.empty() && slice.back() == '/')
        slice.pop_back();
    Animation(slice + "_slice/", gameData, true);
}

struct Direct {
    double seconds = 0;
    double pictureSeconds = 0;
};

// The yardstick: each header read, each row's pictures loaded and each profile file loaded
// once, nothing else.
Direct direct(const std::vector<std::string>& names) {
    const auto start = std::chrono::steady_clock::now();
    Direct took;
    int total = 0;
    for (const std::string& name : names) {
        LevelSettings settings;
        readLevelSettingsFromDataFile(settings, name, gameData);
        total += settings.index;
        const auto pictures = std::chrono::steady_clock::now();
        rowPictures(settings);
        took.pictureSeconds += seconds(pictures);
    }
    const std::string pattern = profilesFolder + "*";
    for_each_file_ex(pattern.c_str(), 0, 0, bestOfFile, &total);
    std::printf("%s", total == -1 ? " " : "");
    took.seconds = seconds(start);
    return took;
}

double refresh() {
    widgets::LevelSelector list;
    list.attributes["levelset"] = levelSet;
    const auto start = std::chrono::steady_clock::now();
    list.refresh();
    return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = repetitionsFrom(argc, argv, 15);
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    gameData.setFileName(QUORBEL_DATAFILE);
    packfile_password(buildSettings::datafilePassword);
    if (!gameData.load()) {
        std::fprintf(stderr, "menu_lists: the game's datafile did not load\n");
        return 1;
    }
    packfile_password(nullptr);
    const std::vector<std::string> names = levelNames();
    // The set grows to sixty levels as they land; the ratio holds for whatever it lists.
    if (names.empty()) {
        std::fprintf(stderr, "menu_lists: %s lists no level\n", levelSet);
        return 1;
    }

    const auto folder = std::filesystem::temp_directory_path() /
                        ("quorbel_menu_lists_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    profilesFolder = folder.string() + "/";
    for (int i = 0; i < 100; ++i) {
        Profile profile;
        profile.name = "player" + std::to_string(i);
        for (int id = 1; id <= 60; id += 1 + i % 3)
            (void)profile.setHighscore(std::uint16_t(id), 1000 + i * id);
        if (!profile.save(profilesFolder + profile.name)) {
            std::fprintf(stderr, "menu_lists: cannot write profiles in %s\n",
                         profilesFolder.c_str());
            return 1;
        }
    }

    std::vector<double> refreshTimes;
    std::vector<double> directTimes;
    std::vector<double> pictureTimes;
    const auto directly = [&] {
        const Direct took = direct(names);
        directTimes.push_back(took.seconds);
        pictureTimes.push_back(took.pictureSeconds);
    };
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // Turn about, so a machine that speeds up or slows down weighs on both alike.
        if (repetition % 2 == 0) {
            refreshTimes.push_back(refresh());
            directly();
        } else {
            directly();
            refreshTimes.push_back(refresh());
        }
    }
    std::filesystem::remove_all(folder);
    std::printf("%zu levels, 100 profiles: level list refresh: %.2f ms, direct reading and row "
                "pictures: %.2f ms (pictures %.2f ms), ratio %.2fx (aim <= 1.2x)\n",
                names.size(), median(refreshTimes) * 1000, median(directTimes) * 1000,
                median(pictureTimes) * 1000, median(pairRatios(refreshTimes, directTimes)));
    return 0;
}
