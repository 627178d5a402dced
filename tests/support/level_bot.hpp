// A simple player for measuring levels: it plays a level of a datafile headless, on a fake
// clock, through the pointer and keys a player would use. It shoots into the centre when a
// lane is open, otherwise at the largest group of the loaded colour within reach, swaps when
// the waiting ball does better, and prefers paths that cross a mouse. It aims perfectly after
// weighing every turn of the board, or as a person does: a few turns, an unsteady hand and a
// wait before each shot. It measures the levels' difficulty; it is no opponent.
#pragma once

#include <string>

class DataFile;

struct BotOptions {
    unsigned seed = 1;
    // The profile's difficulty: above 1 the level's time limit applies.
    int difficulty = 1;
    // A try that neither wins nor loses ends after this many times the level's time.
    double timeLimitFactor = 3.0;
    // The turns of the board it weighs where the player turns it: every one, those a person
    // tries (none, or by eighths: an eighth, a quarter, three eighths or a half either way), or
    // none at all.
    enum class Turns { every, coarse, never } turns = Turns::every;
    // The spread (standard deviation) of its aim, in degrees of the cannon's swing.
    double aimErrorDegrees = 0;
    // A try ends once this many shots have landed (0: no end).
    int mostShots = 0;
    // Seconds it waits with the cannon loaded before each shot while the game runs on (the
    // board turns, the opponent throws, the clock runs); 0: a glance of 0.3 to 0.7 s.
    double waitSeconds = 0;

    // A level file on disk played in place of the datafile's level (empty: the datafile's).
    std::string levelFile;

    // How long a person takes over a shot before firing it.
    static constexpr double personWait = 2.5;
    // The seeds of a level's tries lie this far apart, from the first try's on.
    static constexpr unsigned trySpacing = 7919u;

    // Aims and turns as a person does, at a person's pace.
    static BotOptions person(unsigned seed);
};

struct BotRun {
    bool won = false;
    bool lost = false;      // by a full board, or by time above difficulty 1
    bool outOfRoom = false; // lost to a full board
    int shots = 0;
    double seconds = 0;        // level time used
    double timeLimit = 0;      // the level's time, in seconds
    int mostSwapsForAShot = 0; // the most times it pressed Tab before one shot
};

BotRun playLevelWithBot(const std::string& level, DataFile& data, const BotOptions& options);

// The options of the level_bot program, besides --seed and the levels, that play tries with
// these options again, `tries` of them spaced by trySpacing: "--tries 6 --person --difficulty 2".
std::string levelBotArguments(const BotOptions& options, int tries);

// The datafile name of level n (from 1) of a set, as "levels/1/02".
std::string levelName(int set, int n);
