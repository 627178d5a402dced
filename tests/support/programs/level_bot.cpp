// Plays levels of the game's datafile with the measuring bot and reports, per level, its win
// rate over the tries, the shots and the level time it used on average:
//   level_bot [--tries N] [--seed S] [--difficulty D] [--person] [--wait SECONDS]
//             [--no-turning] [--datafile FILE] [--report FILE] [LEVEL...]
// --person aims as a person does (a few turns, a hand off by a few degrees) and waits
// BotOptions::personWait seconds before each shot; --wait sets that wait for either bot (the
// game runs on meanwhile); --no-turning never turns a board the player turns. Without levels it
// plays all three sets. One line a level: "NAME WINRATE wins SHOTS SECONDS losses LOST/TRIES
// time LIMIT" (LIMIT the level's time in seconds), then a summary; the report file gets the
// same lines.
#include "build_settings.hpp"
#include "media/data_file.hpp"
#include "support/level_bot.hpp"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int tries = 4;
    unsigned seed = 1;
    int difficulty = 1;
    bool person = false;
    bool turning = true;
    double wait = -1; // the bot's own
    std::string file = QUORBEL_DATAFILE;
    std::string reportPath;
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
        else if (option == "--help" || option == "-h") {
            std::printf("usage: level_bot [--tries N] [--seed S] [--difficulty D] [--person] "
                        "[--wait SECONDS] [--no-turning] [--datafile FILE] [--report FILE] "
                        "[LEVEL...]\n");
            return 0;
        } else if (option == "--no-turning")
            turning = false;
        else if (option == "--datafile" && hasValue)
            file = argv[++i];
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
    const bool loaded = data.load();
    if (!loaded) {
        std::cerr << "Cannot read the datafile " << file << "\n";
        return 2;
    }
    std::FILE* report = reportPath.empty() ? nullptr : std::fopen(reportPath.c_str(), "w");
    if (!reportPath.empty() && !report) {
        std::cerr << "Cannot write " << reportPath << "\n";
        return 2;
    }
    int neverWon = 0;
    int alwaysLost = 0;
    for (const std::string& level : levels) {
        if (!data.bytes(level)) {
            std::cerr << "No level " << level << " in " << file << "\n";
            return 1;
        }
        int wins = 0;
        int losses = 0;
        double shots = 0;
        double seconds = 0;
        double timeLimit = 0;
        for (int t = 0; t < tries; ++t) {
            const unsigned trySeed = seed + unsigned(t) * 7919u;
            BotOptions options = person ? BotOptions::person(trySeed) : BotOptions();
            options.seed = trySeed;
            if (!turning)
                options.turns = BotOptions::Turns::never;
            options.difficulty = difficulty;
            if (wait >= 0)
                options.waitSeconds = wait;
            // A slow player's try at difficulty 1 may outlast the level's time many times over.
            options.timeLimitFactor = 10;
            const BotRun run = playLevelWithBot(level, data, options);
            wins += run.won;
            losses += run.lost;
            shots += run.shots;
            seconds += run.seconds;
            timeLimit = run.timeLimit;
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
