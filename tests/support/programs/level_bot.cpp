// Plays levels of the game's datafile with the measuring bot and reports, per level, its win
// rate over the tries, the shots and the level time it used on average:
//   level_bot [--tries N] [--seed S] [--difficulty D] [--person] [--wait SECONDS]
//             [--no-turning] [--time-factor F] [--most-shots N] [--each] [--datafile FILE]
//             [--levels-from FOLDER] [--report FILE] [LEVEL...]
// --person aims as a person does (a few turns, a hand off by a few degrees) and waits
// BotOptions::personWait seconds before each shot; --wait sets that wait for either bot (the
// game runs on meanwhile); --no-turning never turns a board the player turns. A try that neither
// wins nor loses ends after F (10) times the level's time, or once N shots have landed; with
// these a failed level check's tries play again as the check played them. Without levels it
// plays all three sets. One line a level: "NAME WINRATE wins SHOTS SECONDS losses LOST/TRIES
// time LIMIT" (LIMIT the level's time in seconds), then a summary; the report file gets the
// same lines. --each adds a line per try before its level's line, for reviews that want the
// spread: "try NAME SEED won|out-of-room|time-up|open SHOTS SECONDS LIMIT". --levels-from
// plays the levels of a folder that tools/make_levels.py wrote (its manifest names them) in
// place of the datafile's, so that a changed design can be tried without building the datafile
// (which is then not read at all).
#include "build_settings.hpp"
#include "media/data_file.hpp"
#include "support/level_bot.hpp"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The level files of a folder by their datafile names, from its manifest lines
// "NAME DATA FILE".
std::map<std::string, std::string> levelsIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (folder.empty())
        return files;
    std::ifstream manifest(folder + "/manifest");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, type, file;
        if (fields >> name >> type >> file && type == "DATA")
            files[name] = folder + "/" + file;
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    int tries = 4;
    unsigned seed = 1;
    int difficulty = 1;
    bool person = false;
    bool turning = true;
    bool each = false;
    double wait = -1; // the bot's own
    // A slow player's try at difficulty 1 may outlast the level's time many times over.
    double timeLimitFactor = 10;
    int mostShots = 0;
    std::string file = QUORBEL_DATAFILE;
    std::string reportPath;
    std::string levelsFolder;
    std::vector<std::string> levels;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--tries" && hasValue)
            tries = std::max(1, std::atoi(argv[++i]));
        else if (option == "--seed" && hasValue)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (option == "--difficulty" && hasValue)
            difficulty = std::atoi(argv[++i]);
        else if (option == "--person")
            person = true;
        else if (option == "--wait" && hasValue)
            wait = std::max(0.0, std::atof(argv[++i]));
        else if (option == "--time-factor" && hasValue)
            timeLimitFactor = std::max(0.0, std::atof(argv[++i]));
        else if (option == "--most-shots" && hasValue)
            mostShots = std::max(0, std::atoi(argv[++i]));
        else if (option == "--help" || option == "-h") {
            std::printf("usage: level_bot [--tries N] [--seed S] [--difficulty D] [--person] "
                        "[--wait SECONDS] [--no-turning] [--time-factor F] [--most-shots N] "
                        "[--each] [--datafile FILE] "
                        "[--levels-from FOLDER] [--report FILE] [LEVEL...]\n");
            return 0;
        } else if (option == "--no-turning")
            turning = false;
        else if (option == "--each")
            each = true;
        else if (option == "--datafile" && hasValue)
            file = argv[++i];
        else if (option == "--levels-from" && hasValue)
            levelsFolder = argv[++i];
        else if (option == "--report" && hasValue)
            reportPath = argv[++i];
        else
            levels.push_back(option);
    }
    if (levels.empty())
        for (int s = 1; s <= 3; ++s)
            for (int n = 1; n <= 60; ++n)
                levels.push_back(levelName(s, n));

    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::cerr << "Unable to init Allegro.\n";
        return 2;
    }
    DataFile data(file);
    packfile_password(buildSettings::datafilePassword);
    // Play reads nothing else of the datafile, so levels from a folder need none.
    if (levelsFolder.empty() && !data.load()) {
        std::cerr << "Cannot read the datafile " << file << "\n";
        return 2;
    }
    std::FILE* report = reportPath.empty() ? nullptr : std::fopen(reportPath.c_str(), "w");
    if (!reportPath.empty() && !report) {
        std::cerr << "Cannot write " << reportPath << "\n";
        return 2;
    }
    const std::map<std::string, std::string> levelFiles = levelsIn(levelsFolder);
    int neverWon = 0;
    int alwaysLost = 0;
    for (const std::string& level : levels) {
        const auto levelFile = levelFiles.find(level);
        if (!levelsFolder.empty() && levelFile == levelFiles.end()) {
            std::cerr << "No level " << level << " in " << levelsFolder << "\n";
            return 1;
        }
        if (levelsFolder.empty() && !data.bytes(level)) {
            std::cerr << "No level " << level << " in " << file << "\n";
            return 1;
        }
        int wins = 0;
        int losses = 0;
        double shots = 0;
        double seconds = 0;
        double timeLimit = 0;
        for (int t = 0; t < tries; ++t) {
            const unsigned trySeed = seed + unsigned(t) * BotOptions::trySpacing;
            BotOptions options = person ? BotOptions::person(trySeed) : BotOptions();
            options.seed = trySeed;
            if (!turning)
                options.turns = BotOptions::Turns::never;
            options.difficulty = difficulty;
            if (!levelsFolder.empty())
                options.levelFile = levelFile->second;
            if (wait >= 0)
                options.waitSeconds = wait;
            options.timeLimitFactor = timeLimitFactor;
            options.mostShots = mostShots;
            const BotRun run = playLevelWithBot(level, data, options);
            wins += run.won;
            losses += run.lost;
            shots += run.shots;
            seconds += run.seconds;
            timeLimit = run.timeLimit;
            if (each) {
                const char* end = run.won         ? "won"
                                  : run.outOfRoom ? "out-of-room"
                                  : run.lost      ? "time-up"
                                                  : "open";
                for (std::FILE* out : {stdout, report})
                    if (out)
                        std::fprintf(out, "try %s %u %s %d %.2f %g\n", level.c_str(), trySeed, end,
                                     run.shots, run.seconds, run.timeLimit);
            }
        }
        neverWon += wins == 0;
        alwaysLost += losses == tries;
        for (std::FILE* out : {stdout, report})
            if (out) {
                std::fprintf(out, "%s %.2f wins %.1f %.1f losses %d/%d time %g\n", level.c_str(),
                             double(wins) / tries, shots / tries, seconds / tries, losses, tries,
                             timeLimit);
                std::fflush(out);
            }
    }
    std::printf("levels %zu never won %d always lost %d\n", levels.size(), neverWon, alwaysLost);
    if (report)
        std::fclose(report);
    return 0;
}
